#include "platform/displays.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace kr::platform {

double scale_from_dpi(double dpi) {
  if (!(dpi > 0)) return 1.0;
  return std::max(dpi / 96.0, 0.5);
}

Rect Display::points() const {
  return Rect{pixels.x / scale, pixels.y / scale, pixels.width / scale, pixels.height / scale};
}

std::string Display::label() const { return "Display " + std::to_string(id) + (primary ? " (primary)" : ""); }

void sort_displays(std::vector<Display>& displays) {
  std::stable_sort(displays.begin(), displays.end(), [](const Display& a, const Display& b) {
    if (a.primary != b.primary) return a.primary;
    return a.id < b.id;
  });
}

const Display* find_display(std::span<const Display> displays, DisplayId id) {
  const auto it = std::find_if(displays.begin(), displays.end(), [&](const Display& d) { return d.id == id; });
  return it != displays.end() ? &*it : nullptr;
}

}  // namespace kr::platform
