#pragma once
// Positions and rectangles of the desktop as the platform services report
// them. The unit is the one of the function concerned: pixels of the X
// screen (the whole virtual desktop) unless a comment says points.

#include "core/geometry.hpp"

namespace kr::platform {

using Point = core::Point;
using Rect = core::Rect;

}  // namespace kr::platform
