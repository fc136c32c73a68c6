#include "platform/displays.hpp"

#include <algorithm>
#include <cmath>

namespace kr::platform {

double scale_from_dpi(double dpi) {
  if (!(dpi > 0)) return 1.0;
  return std::max(dpi / 96.0, 0.5);
}

void sort_monitors(std::vector<MonitorInfo>& monitors) {
  std::stable_sort(monitors.begin(), monitors.end(), [](const MonitorInfo& a, const MonitorInfo& b) {
    if (a.primary != b.primary) return a.primary;
    return a.number < b.number;
  });
}

}  // namespace kr::platform
