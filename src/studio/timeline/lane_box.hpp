#pragma once
// What the timeline's lanes and rows share in their drawing: a lane's
// background, the box an item is drawn in and an item's trim handle.

#include <optional>

#include <imgui.h>

#include "ui/hit_area.hpp"

namespace kr::studio {

// Adds one rounded box (corner radius `radius`) over `min`-`max` (screen points) to
// `painter`: filled with `colour` x 0.42 and stroked 2 wide in `colour` when
// selected, else filled with `colour` x 0.26 and stroked 1 wide in
// `colour` x 0.75; the stroke lies inside the rectangle. "x N" is the colour
// at that share of its opacity (`ui::scaled_colour`).
// Drawn in call order, so a label drawn after it lies on top.
void paint_lane_item_box(ImDrawList* painter, ImVec2 min, ImVec2 max, ImU32 colour, bool selected,
                         float radius = 8);

// A lane's or row's background: its fill and the 1-wide border just inside
// it, with their corner radii.
struct LaneBackground {
  ImU32 fill = 0;
  ImU32 border = 0;
  float fill_radius = 10;
  float border_radius = 10;
};

// The theme's lane background: palette entry `ui::kLaneFill`, bordered in
// `ui::kSurface4`.
LaneBackground lane_background();

// Paints `look` over `min`-`max` (screen points), the border half a point
// inside the rectangle.
void paint_lane_background(ImDrawList* painter, ImVec2 min, ImVec2 max, const LaneBackground& look);

// A trim handle over `min`-`max` cut to [`area_left`, `area_right`], under
// `id`. A handle lies over its item's area, which would otherwise let the
// toolkit drop the handle's press in the frame after it, so its id is kept
// alive. The horizontal resize arrow while hovered or dragged, and its fill
// (`fill`, corner radius 2), when it has one, while hovered or dragged. None
// when nothing of it is left in the area.
std::optional<ui::HitResponse> paint_trim_handle(ImDrawList* painter, ImGuiID id, ImVec2 min, ImVec2 max,
                                                 float area_left, float area_right, std::optional<ImU32> fill);

}  // namespace kr::studio
