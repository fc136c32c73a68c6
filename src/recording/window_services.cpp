#include "recording/window_services.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kr::recording {
namespace {

// The smallest of the values that are numbers; 1 when none is.
double smallest_number(std::initializer_list<double> values) {
  double smallest = std::numeric_limits<double>::infinity();
  for (double v : values)
    if (!std::isnan(v)) smallest = std::min(smallest, v);
  return std::isinf(smallest) && smallest > 0 ? 1.0 : smallest;
}

// `value` within lo .. hi, and lo when the range is empty.
double clamp_low_first(double value, double lo, double hi) { return std::max(lo, std::min(value, hi)); }

double distance(const Rect& a, const Rect& b) {
  return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.width - b.width) + std::fabs(a.height - b.height);
}

}  // namespace

Rect fit_window_to_aspect(const Rect& window, double ratio, const Rect& area) {
  const double h = window.height;
  const double f = smallest_number({area.width / (h * ratio), area.height / h, 1.0});
  const double width = std::round(h * ratio * f);
  const double height = std::round(h * f);
  const double x = clamp_low_first(window.x + window.width / 2 - width / 2, area.x, area.x + area.width - width);
  const double y = clamp_low_first(window.y + window.height / 2 - height / 2, area.y, area.y + area.height - height);
  return Rect{std::round(x), std::round(y), width, height};
}

bool move_window(std::uint32_t pid, const Rect& hint, const Rect& target, const platform::WindowService& windows) {
  const auto listed = windows.enumerate_windows();
  const platform::TopLevelWindow* chosen = nullptr;
  double best = 0;
  for (const auto& window : listed) {
    if (window.pid != pid) continue;
    const double s = window.scale;
    const double d = distance(Rect{window.bounds.x / s, window.bounds.y / s, window.bounds.width / s,
                                   window.bounds.height / s},
                              hint);
    if (chosen == nullptr || d < best) {
      chosen = &window;
      best = d;
    }
  }
  if (chosen == nullptr) return false;
  const double s = chosen->scale;
  const platform::Rect frame{std::round(target.x * s), std::round(target.y * s), std::round(target.width * s),
                             std::round(target.height * s)};
  return windows.set_window_frame(chosen->handle, frame);
}

Result<void, std::error_code> open_privacy_settings(PermissionKind) { return {}; }

}  // namespace kr::recording
