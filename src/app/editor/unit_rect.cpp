#include "app/editor/unit_rect.hpp"

#include <algorithm>

namespace kr::app {

project::Rect clamp_unit_rect(project::Rect rect) {
  rect.width = std::min(1.0, std::max(kUnitRectMinSize, rect.width));
  rect.height = std::min(1.0, std::max(kUnitRectMinSize, rect.height));
  rect.x = std::min(1 - rect.width, std::max(0.0, rect.x));
  rect.y = std::min(1 - rect.height, std::max(0.0, rect.y));
  return rect;
}

}  // namespace kr::app
