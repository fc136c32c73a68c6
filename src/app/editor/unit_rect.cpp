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

namespace {

// One axis of a resize: the range [start, start + size] with the edge named
// by `handle` moved by `delta`.
void resize_axis(std::int8_t handle, double delta, double& start, double& size) {
  if (handle > 0) {
    const double end = std::min(1.0, std::max(start + kUnitRectMinSize, start + size + delta));
    size = end - start;
  } else if (handle < 0) {
    const double end = start + size;
    start = std::min(end - kUnitRectMinSize, std::max(0.0, start + delta));
    size = end - start;
  }
}

}  // namespace

project::Rect drag_unit_rect(std::int8_t x_handle, std::int8_t y_handle, project::Rect rect, double dx, double dy) {
  if (x_handle == 0 && y_handle == 0) return clamp_unit_rect({rect.x + dx, rect.y + dy, rect.width, rect.height});
  resize_axis(x_handle, dx, rect.x, rect.width);
  resize_axis(y_handle, dy, rect.y, rect.height);
  return rect;
}

}  // namespace kr::app
