#include "ui/widgets_form.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include <imgui_internal.h>
#include "ui/chip_row.hpp"
#include "ui/text_edit.hpp"
#include "ui/theme.hpp"
#include "ui/text_wrap.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"

namespace kr::ui {
namespace {

using detail::attach_hover_text;
using detail::id_of;
using detail::sense_rect;

void vertical_space(float points) { ImGui::Dummy({0, points}); }

float srgb_to_linear(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float linear_to_srgb(float c) {
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// Draws the frame of a text field at the cursor and leaves the cursor at the
// edit's position inside it.
void text_frame(ImGuiID edit_id, float height, const detail::EditFrame& look) {
  const WidgetColours c = widget_colours();
  const bool focused = look.focus_outline && GImGui->ActiveId == edit_id;
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 max{pos.x + width, pos.y + height + 2 * look.margin_y};
  list->AddRectFilled(pos, max, c.window_background, look.rounding);
  list->AddRect(pos, max, focused ? c.accent : c.surface4, look.rounding, 0, 1);
  ImGui::SetCursorScreenPos({pos.x + look.margin_x, pos.y + look.margin_y});
}

void push_edit_style() {
  const WidgetColours c = widget_colours();
  ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Text, c.text);
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, c.faint_text);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
}
void pop_edit_style() {
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(3);
}

}  // namespace

ImU32 mix_linear(ImU32 from, ImU32 to, float t) {
  const ImVec4 a = ImGui::ColorConvertU32ToFloat4(from);
  const ImVec4 b = ImGui::ColorConvertU32ToFloat4(to);
  auto mix = [t](float x, float y) {
    return linear_to_srgb(srgb_to_linear(x) + (srgb_to_linear(y) - srgb_to_linear(x)) * t);
  };
  return ImGui::ColorConvertFloat4ToU32({mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z), a.w + (b.w - a.w) * t});
}

Response text_field(std::string& text, std::string_view hint) {
  ImGui::PushID(&text);
  const ImGuiID edit_id = id_of("##text");
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  text_frame(edit_id, 36, detail::EditFrame{4, 12, 0, true});
  const ScopedFontSize size(14);
  push_edit_style();
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0, (36 - ImGui::GetFontSize()) * 0.5f});
  ImGui::SetNextItemWidth(std::max(width - 24, 1.0f));
  const std::string hint_text(hint);
  const bool changed = input_text_with_hint("##text", hint_text.c_str(), text);
  Response r = detail::last_item_response();
  r.changed = changed;
  ImGui::PopStyleVar();
  pop_edit_style();
  // The frame, not the edit, is what the field occupies.
  ImGui::SetCursorScreenPos({start.x, start.y + 36});
  ImGui::Dummy({0, 0});
  r.min = start;
  r.max = {start.x + width, start.y + 36};
  ImGui::PopID();
  return r;
}

namespace detail {

Response multiline_edit(std::string& text, std::string_view hint, int rows, const EditFrame& look) {
  ImGui::PushID(&text);
  const ImGuiID edit_id = id_of("##text");
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const ScopedFontSize size(14);
  const float height = ImGui::GetTextLineHeight() * static_cast<float>(std::max(rows, 1));
  text_frame(edit_id, height, look);
  push_edit_style();
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0, 0});
  const ImVec2 edit_pos = ImGui::GetCursorScreenPos();
  const bool changed =
      input_text_multiline("##text", text, {std::max(width - 2 * look.margin_x, 1.0f), height});
  Response r = detail::last_item_response();
  r.changed = changed;
  if (text.empty() && GImGui->ActiveId != edit_id) {
    ImGui::GetWindowDrawList()->AddText(edit_pos, widget_colours().faint_text, hint.data(),
                                        hint.data() + hint.size());
  }
  ImGui::PopStyleVar();
  pop_edit_style();
  const float outer = height + 2 * look.margin_y;
  ImGui::SetCursorScreenPos({start.x, start.y + outer});
  ImGui::Dummy({0, 0});
  r.min = start;
  r.max = {start.x + width, start.y + outer};
  ImGui::PopID();
  return r;
}

}  // namespace detail

Response multiline_text_field(std::string& text, std::string_view hint, int rows) {
  return detail::multiline_edit(text, hint, rows, detail::EditFrame{4, 12, 8, true});
}

bool toggle_row(std::string_view label, std::string_view explanation, bool& value) {
  const WidgetColours c = widget_colours();
  vertical_space(6);
  ImGui::PushID(&value);
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float available = ImGui::GetContentRegionAvail().x;
  const float column = std::max(available - 60, 80.0f);
  ImGui::BeginGroup();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + column);
  {
    const ScopedFontSize size(15);
    ImGui::PushStyleColor(ImGuiCol_Text, c.text);
    ImGui::TextUnformatted(label.data(), label.data() + label.size());
    ImGui::PopStyleColor();
  }
  if (!explanation.empty()) {
    const ScopedFontSize size(13);
    ImGui::PushStyleColor(ImGuiCol_Text, c.muted_text);
    ImGui::TextUnformatted(explanation.data(), explanation.data() + explanation.size());
    ImGui::PopStyleColor();
  }
  ImGui::PopTextWrapPos();
  ImGui::Dummy({column, 0});
  ImGui::EndGroup();
  const float column_height = ImGui::GetItemRectSize().y;

  // The switch, at the right edge and centred on the text column.
  const float row_height = std::max(column_height, 26.0f);
  const float switch_x = start.x + std::max(available - 44, column);
  ImGui::SetCursorScreenPos({switch_x, start.y + (row_height - 26) * 0.5f});
  Response r = sense_rect(id_of("switch"), {44, 26});
  if (r.clicked) value = !value;
  if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  const float t = animate_bool(r.id, value);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(r.min, r.max, mix_linear(c.surface3, c.accent, t), 13);
  const float knob_x = (r.min.x + 13) * (1 - t) + (r.max.x - 13) * t;
  list->AddCircleFilled({knob_x, (r.min.y + r.max.y) * 0.5f}, 10, kWhite);
  ImGui::SetCursorScreenPos({start.x, start.y + row_height});
  ImGui::Dummy({0, 0});
  ImGui::PopID();
  vertical_space(4);
  return r.clicked;
}

std::string slider_value_text(double value, int decimals, std::string_view suffix) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string out = text;
  out.append(suffix);
  return out;
}

double round_to_decimals(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// Gives the next item `points` of width unless a width was set for it or
// pushed for the window: the toolkit's own default is 65 % of the window.
static void default_item_width(float points) {
  const ImGuiContext& g = *GImGui;
  const bool given = (g.NextItemData.Flags & ImGuiNextItemDataFlags_HasWidth) != 0 ||
                     !g.CurrentWindow->DC.ItemWidthStack.empty();
  if (!given) ImGui::SetNextItemWidth(points);
}

bool begin_drop_down(const char* id, const char* shown, ImGuiComboFlags flags) {
  default_item_width(kComboWidthPoints);
  return ImGui::BeginCombo(id, shown, flags);
}

bool rail_slider(const char* id, ImGuiDataType type, void* value, const void* min, const void* max,
                 ImGuiSliderFlags flags) {
  default_item_width(kSliderWidthPoints);
  const float width = ImGui::CalcItemWidth();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float middle = at.y + ImGui::GetFrameHeight() / 2;
  ImGui::GetWindowDrawList()->AddRectFilled({at.x, middle - kSliderRailPoints / 2},
                                            {at.x + width, middle + kSliderRailPoints / 2}, widget_colours().surface3,
                                            kSliderRailPoints / 2);
  // The style's grab minimum is the scroll bars' handle length; a slider
  // keeps its own narrower grab.
  ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, kSliderGrabPoints);
  for (const ImGuiCol frame : {ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive}) {
    ImGui::PushStyleColor(frame, IM_COL32(0, 0, 0, 0));
  }
  const bool slid = ImGui::SliderScalar(id, type, value, min, max, "", flags);
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar();
  return slid;
}

SliderResult labeled_slider(std::string_view label, double& value, double min, double max,
                            std::optional<double> reset, std::string_view suffix) {
  const WidgetColours c = widget_colours();
  SliderResult result;
  ImGui::PushID(&value);
  vertical_space(6);
  const float available = ImGui::GetContentRegionAvail().x;
  const float width = reset ? std::max(available - 64, 80.0f) : std::max(available, 80.0f);
  const double span = std::abs(max - min);
  const int decimals = span >= 100 ? 0 : span >= 1 ? 2 : 3;
  {
    // The label, and the value at the slider's right end on the label's
    // line, where the slider's thumb never covers it.
    const ScopedFontSize size(15);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::PushStyleColor(ImGuiCol_Text, c.text);
    ImGui::TextUnformatted(label.data(), label.data() + label.size());
    ImGui::PopStyleColor();
    const std::string shown = slider_value_text(value, decimals, suffix);
    const ImVec2 shown_size = ImGui::CalcTextSize(shown.c_str());
    ImGui::GetWindowDrawList()->AddText({start.x + width - shown_size.x, start.y}, c.muted_text, shown.c_str());
  }
  vertical_space(2);
  ImGui::SetNextItemWidth(width);
  const bool slid = rail_slider("##slider", ImGuiDataType_Double, &value, &min, &max);
  if (slid) value = round_to_decimals(value, decimals);
  result.response = detail::last_item_response();
  result.response.changed = slid;
  result.changed = slid;
  if (reset) {
    ImGui::SameLine();
    const bool enabled = std::abs(value - *reset) > 1e-9;
    const ScopedFontSize size(13);
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, c.surface2);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, c.surface3);
    ImGui::PushStyleColor(ImGuiCol_Text, enabled ? c.muted_text : c.faint_text);
    ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
    ImGui::BeginDisabled(!enabled);
    if (ImGui::Button("Reset") && enabled) {
      value = *reset;
      result.changed = true;
    }
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(4);
  }
  vertical_space(4);
  ImGui::PopID();
  return result;
}

namespace {

// Moves the cursor to the next line when an item `width` wide would pass the
// right edge; otherwise keeps it on this line after the previous item.
void flow_item(bool first, float width, float spacing) {
  if (first) return;
  ImGui::SameLine(0, spacing);
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
}

}  // namespace

std::optional<std::size_t> segmented_choice(std::size_t selected,
                                            std::span<const std::string_view> options,
                                            std::span<const std::size_t> unavailable,
                                            std::string_view unavailable_hover) {
  const WidgetColours c = widget_colours();
  std::optional<std::size_t> chosen;
  const ScopedFontSize size(14);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {12, (30 - ImGui::GetFontSize()) * 0.5f});
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6, ImGui::GetStyle().ItemSpacing.y});
  for (std::size_t i = 0; i < options.size(); ++i) {
    const std::string label(options[i]);
    const float width = std::max(ImGui::CalcTextSize(label.c_str()).x + 24, kMinInteractiveWidth);
    flow_item(i == 0, width, 6);
    const bool is_selected = i == selected;
    const bool is_unavailable =
        std::find(unavailable.begin(), unavailable.end(), i) != unavailable.end();
    ImGui::PushID(static_cast<int>(i));
    ImGui::PushStyleColor(ImGuiCol_Button, is_selected ? c.surface3 : c.surface2);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, c.surface3);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, c.surface3);
    ImGui::PushStyleColor(ImGuiCol_Text, is_selected ? c.text : c.muted_text);
    ImGui::BeginDisabled(is_unavailable);
    const bool clicked = ImGui::Button(label.c_str(), {width, 30});
    ImGui::EndDisabled();
    if (is_unavailable && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
      const std::string hover(unavailable_hover);
      ImGui::SetTooltip("%s", hover.c_str());
    }
    ImGui::PopStyleColor(4);
    ImGui::PopID();
    if (clicked && !is_unavailable && !is_selected) chosen = i;
  }
  ImGui::PopStyleVar(3);
  return chosen;
}

std::string cut_to_width(std::string_view text, float points, float max_width) {
  const FontAtSize font = font_at_size(points);
  auto width_of = [&](std::string_view t) {
    return font.font->CalcTextSizeA(font.size, FLT_MAX, 0, t.data(), t.data() + t.size()).x;
  };
  if (width_of(text) <= max_width) return std::string(text);
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  std::size_t end = text.size();
  while (end > 0) {
    --end;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    std::string candidate(text.substr(0, end));
    // A cut between words ends at the word, not at the blank.
    while (!candidate.empty() && (candidate.back() == ' ' || candidate.back() == '\t')) candidate.pop_back();
    candidate += kEllipsis;
    if (width_of(candidate) <= max_width) return candidate;
  }
  return std::string(kEllipsis);
}

std::optional<std::size_t> chip_choice(std::optional<std::size_t> selected,
                                       std::span<const std::string_view> options) {
  ChipRowInput input;
  input.labels = options;
  input.selected = selected.value_or(options.size());
  input.width_limit = chip_width_limit();
  return chip_row(input).clicked;
}

void text_wrapped_at_spaces(std::string_view text, float width) {
  if (width <= 0) width = ImGui::GetContentRegionAvail().x;
  const std::string lines = wrapped_text(text, width, [](std::string_view piece) {
    return ImGui::CalcTextSize(piece.data(), piece.data() + piece.size()).x;
  });
  ImGui::TextUnformatted(lines.data(), lines.data() + lines.size());
}

Response hint_text(std::string_view text, float points) {
  const WidgetColours c = widget_colours();
  const ScopedFontSize size(points);
  ImGui::PushStyleColor(ImGuiCol_Text, c.muted_text);
  text_wrapped_at_spaces(text);
  ImGui::PopStyleColor();
  return detail::last_item_response();
}

Response error_text(std::string_view text) {
  const ScopedFontSize size(13);
  ImGui::PushStyleColor(ImGuiCol_Text, to_imgui_u32(current_palette()[kError]));
  text_wrapped_at_spaces(text);
  ImGui::PopStyleColor();
  return detail::last_item_response();
}

void field_label(std::string_view text) {
  const WidgetColours c = widget_colours();
  vertical_space(6);
  {
    const ScopedFontSize size(16, true);
    ImGui::PushStyleColor(ImGuiCol_Text, c.text);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
  }
  vertical_space(4);
}

}  // namespace kr::ui
