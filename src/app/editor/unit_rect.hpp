#pragma once
// Rectangles in fractions of a frame (0 the left or top edge, 1 the right or
// bottom edge), as the crop and the canvas's boxes are edited.

#include "project/config/values.hpp"

namespace kr::app {

// The least width and height of an edited rectangle: 5 % of the frame.
inline constexpr double kUnitRectMinSize = 0.05;

// `rect` with its width and height clamped to [0.05, 1], then its x into
// [0, 1 - width] and its y into [0, 1 - height]. Expects finite values.
project::Rect clamp_unit_rect(project::Rect rect);

}  // namespace kr::app
