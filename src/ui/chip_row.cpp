#include "ui/chip_row.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include <imgui_internal.h>

#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"

namespace kr::ui {
namespace {

using detail::attach_hover_text;
using detail::id_of;
using detail::layout_enabled;
using detail::sense_rect;

constexpr float kChipPoints = 13;
constexpr float kChipHeight = 30;
constexpr float kChipMinWidth = 44;
constexpr float kChipSpacing = 6;
constexpr float kRounding = 4;
constexpr float kCrossSide = 14;

ImU32 danger_colour() {
  const Rgba8 c = palette_colour(kError);
  return IM_COL32(c.r, c.g, c.b, c.a);
}

// Moves the cursor onto the next line when an item `width` wide would pass
// the right edge of the row.
void flow_chip(bool first, float width) {
  if (first) return;
  ImGui::SameLine(0, kChipSpacing);
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
}

// The cross's square: centred 2 points left of the chip's right edge and 2
// points below its top.
ImRect cross_rect(ImVec2 chip_min, ImVec2 chip_max) {
  const ImVec2 centre{chip_max.x - 2, chip_min.y + 2};
  const float half = kCrossSide / 2;
  return ImRect({centre.x - half, centre.y - half}, {centre.x + half, centre.y + half});
}

// The delete cross of one chip, as its own click interaction that takes no
// room in the layout.
struct Cross {
  ImRect rect;
  bool hovered = false;
  bool clicked = false;
};
Cross sense_cross(const ImRect& rect) {
  Cross cross{rect};
  const ImGuiID id = id_of("delete");
  bool held = false;
  if (ImGui::ItemAdd(rect, id)) cross.clicked = ImGui::ButtonBehavior(rect, id, &cross.hovered, &held);
  return cross;
}
void paint_cross(const Cross& cross, std::string_view label) {
  const WidgetColours c = widget_colours();
  const ImRect& rect = cross.rect;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(rect.Min, rect.Max, cross.hovered ? danger_colour() : c.surface3, kRounding);
  list->AddRect(rect.Min, rect.Max, c.surface4, kRounding, 0, 1);
  paint_icon(list, {rect.Min.x + 3.5f, rect.Min.y + 3.5f}, {rect.Max.x - 3.5f, rect.Max.y - 3.5f}, IconKind::Close,
             cross.hovered ? c.text : c.muted_text);
  Response r;
  r.hovered = cross.hovered;
  attach_hover_text(r, "Delete " + std::string(label));
}

void chip(const ChipRowInput& input, std::size_t index, bool first, ChipRowResult& result) {
  const WidgetColours c = widget_colours();
  const std::string_view label = input.labels[index];
  const std::string shown = chip_label(label, input.width_limit);
  const float width = std::max(text_width(shown, kChipPoints) + 24, kChipMinWidth);
  flow_chip(first, width);
  ImGui::PushID(static_cast<int>(index));
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImVec2 max{pos.x + width, pos.y + kChipHeight};
  const ImRect cross = cross_rect(pos, max);
  // The cross shows while the pointer is over the chip or the cross.
  const bool pointer_here = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                            (ImGui::IsMouseHoveringRect(pos, max) || ImGui::IsMouseHoveringRect(cross.Min, cross.Max));
  const bool with_cross = input.deletable && layout_enabled() && pointer_here;
  // The cross is added before the chip, so that a click on it is the
  // cross's alone; it is painted after the chip, over it.
  std::optional<Cross> cross_state;
  if (with_cross) cross_state = sense_cross(cross);
  const bool selected = index == input.selected;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const Response r = sense_rect(id_of("chip"), {width, kChipHeight});
  if (selected) {
    list->AddRectFilled(r.min, r.max, c.surface3, kRounding);
    list->AddRect(r.min, r.max, c.accent_lighter, kRounding, 0, 1.5f);
  } else {
    list->AddRect(r.min, r.max, c.surface4, kRounding, 0, 1);
  }
  const FontAtSize font = font_at_size(kChipPoints);
  const float text_w = text_width(shown, kChipPoints);
  list->AddText(font.font, font.size,
                {(r.min.x + r.max.x - text_w) * 0.5f, (r.min.y + r.max.y - font.size) * 0.5f},
                selected ? c.text : c.muted_text, shown.c_str());
  if (cross_state) paint_cross(*cross_state, label);
  ImGui::PopID();
  if (shown != label) attach_hover_text(r, label);
  if (cross_state && cross_state->clicked) {
    result.deleted = index;
    return;
  }
  if (r.clicked && !selected) result.clicked = index;
}

// The "Add a voice" chip: a plus and the text, (text + 40) by 30.
bool add_chip(bool first, bool blocked) {
  const WidgetColours c = widget_colours();
  constexpr std::string_view kText = "Add a voice";
  const float width = text_width(kText, kChipPoints) + 40;
  const bool row_enabled = layout_enabled();
  const bool enabled = !blocked;
  flow_chip(first, width);
  ImGui::BeginDisabled(!enabled);
  Response r = sense_rect(id_of("add a voice"), {width, kChipHeight});
  // Blocked, it still says what it does.
  r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  ImGui::EndDisabled();
  const bool lit = enabled && row_enabled;
  const ImU32 colour = lit && r.hovered ? c.text : lit ? c.muted_text : c.faint_text;
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (lit && r.hovered) list->AddRectFilled(r.min, r.max, c.surface2, kRounding);
  list->AddRect(r.min, r.max, c.surface4, kRounding, 0, 1);
  const float cy = (r.min.y + r.max.y) * 0.5f;
  paint_icon(list, {r.min.x + 17 - 6, cy - 6}, {r.min.x + 17 + 6, cy + 6}, IconKind::Plus, colour);
  const FontAtSize font = font_at_size(kChipPoints);
  list->AddText(font.font, font.size, {r.min.x + 28, cy - font.size * 0.5f}, colour, kText.data(),
                kText.data() + kText.size());
  attach_hover_text(r, "Record your voice");
  return enabled && r.clicked;
}

}  // namespace

std::string chip_label(std::string_view label, float width_limit) {
  return cut_to_width(label, kChipPoints, width_limit);
}

float chip_width_limit() {
  return std::max(ImGui::GetContentRegionAvail().x - 2 * ImGui::GetStyle().FramePadding.x - 4, 40.0f);
}

ChipRowResult chip_row(const ChipRowInput& input) {
  ChipRowResult result;
  for (std::size_t i = 0; i < input.labels.size(); ++i) chip(input, i, i == 0, result);
  return result;
}

ChipRowResult chip_row_with_add(const ChipRowInput& input, bool blocked) {
  ChipRowResult result = chip_row(input);
  result.add = add_chip(input.labels.empty(), blocked);
  return result;
}

}  // namespace kr::ui
