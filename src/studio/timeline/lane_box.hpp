#pragma once
// The box an item of the timeline's audio lanes and clip row is drawn in.

#include <imgui.h>

namespace kr::studio {

// Adds one rounded box (corner radius `radius`) over `min`-`max` (screen points) to
// `painter`: filled with `colour` x 0.42 and stroked 2 wide in `colour` when
// selected, else filled with `colour` x 0.26 and stroked 1 wide in
// `colour` x 0.75; the stroke lies inside the rectangle. "x N" is the colour
// at that share of its opacity (`ui::scaled_colour`).
// Drawn in call order, so a label drawn after it lies on top.
void paint_lane_item_box(ImDrawList* painter, ImVec2 min, ImVec2 max, ImU32 colour, bool selected,
                         float radius = 8);

}  // namespace kr::studio
