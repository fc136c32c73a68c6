#pragma once
// Rectangles in fractions of a frame (0 the left or top edge, 1 the right or
// bottom edge), as the crop and the canvas's boxes are edited.

#include <cstdint>

#include "project/config/values.hpp"

namespace kr::app {

// The least width and height of an edited rectangle: 5 % of the frame.
inline constexpr double kUnitRectMinSize = 0.05;

// `rect` with its width and height clamped to [0.05, 1], then its x into
// [0, 1 - width] and its y into [0, 1 - height]. Expects finite values.
project::Rect clamp_unit_rect(project::Rect rect);

// `rect` (a clamped unit rectangle) dragged by the pointer's movement `dx`,
// `dy` (fractions of the frame's width and height). A handle names the edge
// dragged on its axis: -1 the left (top) edge, +1 the right (bottom) edge, 0
// neither.
//  - Both 0: the whole rectangle moves, keeps its size and stops at the
//    frame's edges (`clamp_unit_rect`).
//  - Otherwise each axis with a handle is resized on its own: the dragged
//    edge moves by the delta, stopping at the frame's edge and 0.05 short of
//    the opposite edge, which stays where it was.
project::Rect drag_unit_rect(std::int8_t x_handle, std::int8_t y_handle, project::Rect rect, double dx, double dy);

}  // namespace kr::app
