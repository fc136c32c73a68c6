#include "studio/timeline/lane_box.hpp"

#include <algorithm>

#include <imgui_internal.h>

#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio {

void paint_lane_item_box(ImDrawList* painter, ImVec2 min, ImVec2 max, ImU32 colour, bool selected, float radius) {
  const float stroke = selected ? 2.0f : 1.0f;
  painter->AddRectFilled(min, max, ui::scaled_colour(colour, selected ? 0.42f : 0.26f), radius);
  // ImGui centres a stroke on its path; half a width in keeps it inside.
  const float in = stroke / 2;
  painter->AddRect({min.x + in, min.y + in}, {max.x - in, max.y - in},
                   selected ? colour : ui::scaled_colour(colour, 0.75f), std::max(radius - in, 0.0f), ImDrawFlags_None, stroke);
}

LaneBackground lane_background() {
  const ui::Palette palette = ui::current_palette();
  return {ui::to_imgui_u32(palette.colours[ui::kLaneFill]), ui::to_imgui_u32(palette.colours[ui::kSurface4])};
}

void paint_lane_background(ImDrawList* painter, ImVec2 min, ImVec2 max, const LaneBackground& look) {
  painter->AddRectFilled(min, max, look.fill, look.fill_radius);
  painter->AddRect({min.x + 0.5f, min.y + 0.5f}, {max.x - 0.5f, max.y - 0.5f}, look.border, look.border_radius,
                   ImDrawFlags_None, 1);
}

std::optional<ui::HitResponse> paint_trim_handle(ImDrawList* painter, ImGuiID id, ImVec2 min, ImVec2 max,
                                                 float area_left, float area_right, std::optional<ImU32> fill) {
  min.x = std::max(min.x, area_left);
  max.x = std::min(max.x, area_right);
  if (!(max.x > min.x)) return std::nullopt;
  ImGui::KeepAliveID(id);
  const ui::HitResponse handle = ui::hit_area(id, min, max);
  if (handle.hovered || handle.dragging) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    if (fill) painter->AddRectFilled(min, max, *fill, 2);
  }
  return handle;
}

}  // namespace kr::studio
