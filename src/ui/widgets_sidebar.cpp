#include "ui/widgets_sidebar.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "core/log.hpp"
#include "core/unicode_case.hpp"
#include "ui/text_edit.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets_form.hpp"

namespace kr::ui {
namespace {

constexpr float kCopyRowHeight = 30;
constexpr float kCopyButtonHeight = 21;

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && core::ascii_iequals(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::string copy_row_text(std::string_view value) {
  const std::size_t eol = value.find('\n');
  if (eol == std::string_view::npos) return std::string(value);
  std::string_view first = value.substr(0, eol);
  if (first.ends_with('\r')) first.remove_suffix(1);
  std::string shown(first);
  if (eol + 1 < value.size()) shown += " \xE2\x80\xA6";
  return shown;
}

Response copy_value_row(std::string_view value, std::string_view copy_hover) {
  ImGui::PushID(copy_hover.data(), copy_hover.data() + copy_hover.size());
  ImGui::PushID(static_cast<int>(detail::id_of(value)));
  Response field;
  detail::field_frame(kCopyRowHeight, [&] {
    const WidgetColours c = widget_colours();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {2, ImGui::GetStyle().ItemSpacing.y});
    std::string shown = copy_row_text(value);
    const float top = ImGui::GetCursorScreenPos().y;
    {
      const ScopedFontSize size(13);
      ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
      ImGui::PushStyleColor(ImGuiCol_Text, c.text);
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0, (kCopyRowHeight - ImGui::GetFontSize()) * 0.5f});
      ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
      ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 27, 40.0f));
      input_text("##value", shown, ImGuiInputTextFlags_ReadOnly);
      field = detail::last_item_response();
      ImGui::PopStyleVar(2);
      ImGui::PopStyleColor(2);
    }
    detail::attach_hover_text(field, value);
    ImGui::SameLine();
    // The copy button sits in the middle of the row's height.
    ImGui::SetCursorScreenPos(
        {ImGui::GetCursorScreenPos().x, top + (kCopyRowHeight - kCopyButtonHeight) * 0.5f});
    copy_button(value, copy_hover);
    ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, top + kCopyRowHeight});
    ImGui::PopStyleVar();
  });
  ImGui::PopID();
  ImGui::PopID();
  return field;
}

bool is_web_address(std::string_view address) {
  std::size_t rest = 0;
  if (starts_with_ignoring_case(address, "https://")) {
    rest = 8;
  } else if (starts_with_ignoring_case(address, "http://")) {
    rest = 7;
  } else {
    return false;
  }
  if (address.size() <= rest) return false;
  return std::none_of(address.begin(), address.end(),
                      [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

Response link_label(std::string_view text, std::string_view address, platform::ShellOpener& opener) {
  if (!is_web_address(address)) {
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    return detail::last_item_response();
  }
  const WidgetColours c = widget_colours();
  ImGui::PushID("link-label");
  ImGui::PushID(address.data(), address.data() + address.size());
  const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  const Response r = detail::sense_rect(detail::id_of(text), size);
  ImGui::PopID();
  ImGui::PopID();
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddText(r.min, c.accent, text.data(), text.data() + text.size());
  if (r.hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const float underline = r.max.y - 1;
    list->AddLine({r.min.x, underline}, {r.max.x, underline}, c.accent, 1);
  }
  detail::attach_hover_text(r, address);
  if (r.clicked) {
    if (auto opened = opener.open(address); !opened) {
      core::logger("kr_ui::link_label")->warn("Could not open the link: {}", opened.error().text());
    }
  }
  return r;
}

std::string own_voice_delete_question(std::string_view name) { return fmt::format("Delete {}?", name); }

std::string own_voice_info_text(bool confirming_delete, std::string_view name, double seconds) {
  if (confirming_delete) return own_voice_delete_question(name);
  return fmt::format("{:.0f} s of voice \xC2\xB7 on this computer", seconds);
}

Response own_voice_info_line(bool confirming_delete, std::string_view name, double seconds, ImU32 colour) {
  const std::string text = own_voice_info_text(confirming_delete, name, seconds);
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const std::string shown = cut_to_width(text, 12.5f, width);
  const FontAtSize font = font_at_size(12.5f);
  const ImVec2 size = font.font->CalcTextSizeA(font.size, FLT_MAX, 0, shown.c_str());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(size);
  ImGui::GetWindowDrawList()->AddText(font.font, font.size, at, colour, shown.c_str());
  Response r;
  r.min = at;
  r.max = {at.x + size.x, at.y + size.y};
  return r;
}

Response numbered_step_badge(ImU32 badge, ImU32 text, std::uint32_t number, std::string_view title) {
  constexpr float kSide = 20;
  const FontAtSize title_font = font_at_size(14);
  const float title_height = title.empty() ? 0 : title_font.size;
  const float row_height = std::max(kSide, title_height);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 square{at.x, at.y + (row_height - kSide) * 0.5f};
  list->AddRectFilled(square, {square.x + kSide, square.y + kSide}, badge, 2);
  const std::string digits = std::to_string(number);
  const FontAtSize digit_font = font_at_size(12);
  const ImVec2 digits_size = digit_font.font->CalcTextSizeA(digit_font.size, FLT_MAX, 0, digits.c_str());
  list->AddText(digit_font.font, digit_font.size,
                {square.x + (kSide - digits_size.x) * 0.5f, square.y + (kSide - digits_size.y) * 0.5f}, text,
                digits.c_str());
  float width = kSide;
  if (!title.empty()) {
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    const ImVec2 title_size =
        title_font.font->CalcTextSizeA(title_font.size, FLT_MAX, 0, title.data(), title.data() + title.size());
    list->AddText(title_font.font, title_font.size, {at.x + kSide + gap, at.y + (row_height - title_size.y) * 0.5f},
                  text, title.data(), title.data() + title.size());
    width += gap + title_size.x;
  }
  ImGui::Dummy({width, row_height});
  Response r;
  r.min = at;
  r.max = {at.x + width, at.y + row_height};
  return r;
}

Response numbered_step_row(std::uint32_t number, std::string_view title) {
  const WidgetColours c = widget_colours();
  ImGui::Dummy({0, 2});
  const Response r = numbered_step_badge(c.surface3, c.text, number, title);
  ImGui::Dummy({0, 4});
  return r;
}

Response script_box(std::string& text, std::string_view placeholder) {
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  return detail::multiline_edit(text, placeholder, std::max(lines, 5), detail::EditFrame{2, 8, 8, false});
}

}  // namespace kr::ui
