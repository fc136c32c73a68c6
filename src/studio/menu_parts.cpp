#include "studio/menu_parts.hpp"

#include <array>
#include <cfloat>
#include <cmath>

#include <imgui_internal.h>

#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {

void menu_section_header(std::string_view title, bool first) {
  if (!first) menu_separator();
  ImGui::Dummy({0, 2});
  {
    ui::ScopedFontSize size(12);
    ImGui::PushStyleColor(ImGuiCol_Text, palette_u32(ui::kMutedText));
    ImGui::TextUnformatted(title.data(), title.data() + title.size());
    ImGui::PopStyleColor();
  }
  ImGui::Dummy({0, 2});
}

void menu_status_line(std::string_view text) {
  ui::ScopedFontSize size(14);
  ImGui::PushStyleColor(ImGuiCol_Text, palette_u32(ui::kMutedText));
  ImGui::Indent(8);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::Unindent(8);
  ImGui::PopStyleColor();
}

void menu_separator() { ImGui::Separator(); }

bool countdown_choices(std::uint64_t& countdown_ms, ImU32 selected_text, ImU32 other_text) {
  struct Choice {
    const char* label;
    std::uint64_t ms;
  };
  static constexpr std::array<Choice, 4> kChoices{{{"Off", 0}, {"3s", 3000}, {"5s", 5000}, {"10s", 10000}}};
  bool changed = false;
  ui::ScopedFontSize size(14);
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, {0.5f, 0.5f});
  for (std::size_t i = 0; i < kChoices.size(); ++i) {
    const Choice& choice = kChoices[i];
    if (i > 0) ImGui::SameLine();
    const bool selected = countdown_ms == choice.ms;
    const ImVec2 label = ImGui::CalcTextSize(choice.label);
    ImGui::PushStyleColor(ImGuiCol_Text, selected ? selected_text : other_text);
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Selectable(choice.label, selected, 0, {label.x + 2 * padding.x, label.y + 2 * padding.y}) &&
        countdown_ms != choice.ms) {
      countdown_ms = choice.ms;
      changed = true;
    }
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImGui::PopID();
    ImGui::PopStyleColor();
  }
  ImGui::PopStyleVar();
  return changed;
}

ui::Response home_action_card(ui::IconKind icon, std::string_view title, std::string_view description) {
  const ImVec2 kSize{280, 64};
  const ui::Response response = ui::detail::sense_rect(ui::detail::id_of(title), kSize);
  ImDrawList* painter = ImGui::GetWindowDrawList();
  if (response.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  painter->AddRectFilled(response.min, response.max, palette_u32(response.hovered ? ui::kSurface3 : ui::kSurface2), 10);
  const ImVec2 icon_min{response.min.x + 16, response.min.y + 20};
  ui::paint_icon(painter, icon_min, {icon_min.x + 24, icon_min.y + 24}, icon, palette_u32(ui::kAccent));
  const float text_left = response.min.x + 56;
  draw_text(painter, {text_left, response.min.y + 11}, 15, palette_u32(ui::kText), title);
  draw_text(painter, {text_left, response.min.y + 31}, 12, palette_u32(ui::kMutedText), description,
            response.max.x - text_left - 12);
  return response;
}

ui::Response sense_area(ImGuiID id, ImVec2 min, ImVec2 max) {
  ui::Response response;
  response.id = id;
  response.min = min;
  response.max = max;
  const ImRect rect(min, max);
  if (!ImGui::ItemAdd(rect, id)) return response;
  bool held = false;
  response.clicked = ImGui::ButtonBehavior(rect, id, &response.hovered, &held);
  return response;
}

void draw_text(ImDrawList* painter, ImVec2 at, float points, ImU32 colour, std::string_view text, float wrap_width) {
  const ui::FontAtSize font = ui::font_at_size(points);
  painter->AddText(font.font, font.size, at, colour, text.data(), text.data() + text.size(), wrap_width);
}

int text_line_count(float points, std::string_view text, float wrap_width) {
  if (text.empty()) return 0;
  const ui::FontAtSize font = ui::font_at_size(points);
  const ImVec2 size = ui::text_size(text, points, wrap_width);
  return static_cast<int>(std::lround(size.y / font.size));
}

}  // namespace kr::studio
