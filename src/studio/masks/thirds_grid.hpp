#pragma once
// The edit frame the canvas draws around a rectangle being edited (a mask's
// box, the crop): its outline, eight handles and, on request, the
// rule-of-thirds lines.

#include <imgui.h>

namespace kr::studio {

// Adds the edit frame of `min`-`max` (screen points) to `painter`:
//  1. with `show_thirds`, the lines at a third and two thirds of the width
//     and of the height (vertical, horizontal, vertical, horizontal), 1 wide,
//     in the theme's text colour with each channel x 0.35;
//  2. the outline, square corners, 1.5 wide, in `frame_colour`
//     (premultiplied);
//  3. eight 9 x 9 handles (corner radius 2) filled with the text colour and
//     outlined 1 wide in `frame_colour`, centred clockwise from the top-left
//     corner on the corners and the edges' middles.
// Reads the text colour from the process's theme (under its read lock).
void paint_thirds_grid(ImDrawList* painter, ImVec2 min, ImVec2 max, ImU32 frame_colour, bool show_thirds);

}  // namespace kr::studio
