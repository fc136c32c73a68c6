#include "app/overlays/area_selection.hpp"

#include <algorithm>
#include <cmath>

namespace kr::app {

namespace {

// The rectangle spanned by `a` and `b`, kept inside 0, 0 .. `size`.
PointRect span_inside(PointPos a, PointPos b, PointSize size) {
  const float x0 = std::clamp(std::min(a.x, b.x), 0.0f, size.width);
  const float y0 = std::clamp(std::min(a.y, b.y), 0.0f, size.height);
  const float x1 = std::clamp(std::max(a.x, b.x), 0.0f, size.width);
  const float y1 = std::clamp(std::max(a.y, b.y), 0.0f, size.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

OverlayAnswer area_selection_step(AreaDrag& drag, PointSize size, PointPos origin, const AreaOverlayInput& input) {
  OverlayAnswer answer = overlay_answer::Choosing{};
  if (input.press) {
    drag.start = *input.press;
    drag.rect.reset();
  }
  const bool interacting = input.press || input.button_down || input.released;
  if (interacting && drag.start) drag.rect = span_inside(*drag.start, input.pointer, size);
  if (input.released && drag.rect) {
    const PointRect& r = *drag.rect;
    if (r.width >= kSmallestArea && r.height >= kSmallestArea) {
      answer = overlay_answer::AreaChosen{{static_cast<double>(origin.x) + r.x, static_cast<double>(origin.y) + r.y,
                                           r.width, r.height}};
    } else {
      drag = {};
    }
  }
  if (input.escape) answer = overlay_answer::Cancelled{};
  return answer;
}

std::string area_size_label(const PointRect& rect) {
  std::string label = std::to_string(std::lround(rect.width));
  label.append(" \u00D7 ");
  label.append(std::to_string(std::lround(rect.height)));
  return label;
}

}  // namespace kr::app
