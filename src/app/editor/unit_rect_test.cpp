#include "app/editor/unit_rect.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace kr::app {
namespace {

TEST(UnitRect, DragMovesOrResizesWithinTheFrame) {
  struct Case {
    const char* name;
    std::int8_t hx, hy;
    project::Rect in;
    double dx, dy;
    project::Rect out;
  };
  const project::Rect r{0.2, 0.3, 0.4, 0.2};
  const std::vector<Case> cases = {
      {"move right by 1.0 stops at the edge", 0, 0, r, 1.0, 0, {0.6, 0.3, 0.4, 0.2}},
      {"move up and left past the corner", 0, 0, r, -3, -3, {0, 0, 0.4, 0.2}},
      {"a small move", 0, 0, r, 0.1, 0.05, {0.3, 0.35, 0.4, 0.2}},
      {"right edge, large negative", 1, 0, r, -5, 0, {0.2, 0.3, 0.05, 0.2}},
      {"right edge, large positive", 1, 0, r, 5, 0, {0.2, 0.3, 0.8, 0.2}},
      {"left edge, large positive", -1, 0, r, 5, 0, {0.55, 0.3, 0.05, 0.2}},
      {"left edge, large negative", -1, 0, r, -5, 0, {0, 0.3, 0.6, 0.2}},
      {"bottom edge, large positive", 0, 1, r, 0, 5, {0.2, 0.3, 0.4, 0.7}},
      {"top edge, large positive", 0, -1, r, 0, 5, {0.2, 0.45, 0.4, 0.05}},
      {"bottom-right corner", 1, 1, r, 0.1, 0.1, {0.2, 0.3, 0.5, 0.3}},
      {"top-left corner", -1, -1, r, 0.1, -0.1, {0.3, 0.2, 0.3, 0.3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const project::Rect out = drag_unit_rect(c.hx, c.hy, c.in, c.dx, c.dy);
    EXPECT_NEAR(out.x, c.out.x, 1e-12);
    EXPECT_NEAR(out.y, c.out.y, 1e-12);
    EXPECT_NEAR(out.width, c.out.width, 1e-12);
    EXPECT_NEAR(out.height, c.out.height, 1e-12);
  }
}

}  // namespace
}  // namespace kr::app
