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

std::optional<std::size_t> nearest_monitor(std::span<const platform::MonitorInfo> monitors, PointPos point) {
  std::optional<std::size_t> best;
  double best_distance = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const platform::MonitorInfo& m = monitors[i];
    const double scale = m.scale > 0 ? m.scale : 1.0;
    const double distance = std::abs(m.bounds.x / scale - point.x) + std::abs(m.bounds.y / scale - point.y);
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

std::optional<platform::Screenshot> screen_backdrop(PointPos point, const platform::DisplayService& displays,
                                                    const platform::ScreenshotService& screenshots) {
  const std::vector<platform::MonitorInfo> monitors = displays.enumerate_monitors();
  const std::optional<std::size_t> index = nearest_monitor(monitors, point);
  if (!index) return std::nullopt;
  const platform::Rect& r = monitors[*index].bounds;
  return screenshots.capture_display_screenshot(clamp_to_int32(r.x), clamp_to_int32(r.y), clamp_to_int32(r.width),
                                                clamp_to_int32(r.height));
}

}  // namespace kr::app
