#pragma once
// A display service that reports what a test put into it.

#include <vector>

#include "platform/displays.hpp"

namespace kr::platform::fake {

class FakeDisplayService final : public DisplayService {
 public:
  // Reported as they stand (callers of the real service get them sorted).
  std::vector<Display> displays;
  double point_scale = 1.0;  // what scale_at_point reports

  std::vector<Display> list_displays() const override { return displays; }
  double scale_at_point(double, double) const override { return point_scale; }
};

}  // namespace kr::platform::fake
