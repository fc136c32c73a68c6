#include "app/overlays/backdrop.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kr::app {
namespace {

std::int32_t clamp_to_int32(double value) {
  if (std::isnan(value)) return 0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(std::round(value), lo, hi));
}

}  // namespace

std::optional<platform::Screenshot> screen_backdrop(const platform::Display& display,
                                                    const platform::ScreenshotService& screenshots) {
  const platform::Rect& r = display.pixels;
  return screenshots.capture_display_screenshot(clamp_to_int32(r.x), clamp_to_int32(r.y), clamp_to_int32(r.width),
                                                clamp_to_int32(r.height));
}

}  // namespace kr::app
