#pragma once
// The monitors of the desktop and their scale.
//
// On Linux the desktop is the X server of $DISPLAY (or the one a service was
// made for): its monitors come from XRandR (the RandR 1.5 monitor list, so
// monitors a user defined with `xrandr --setmonitor` count too), the refresh
// rate from the mode of a monitor's first output, and the scale from the
// `Xft.dpi` resource (dpi / 96), which X applies to every monitor alike.
// Without RandR the screen is one primary monitor.
//
// Every call asks the X server afresh over a connection of its own and keeps
// nothing, so a service may be used from any thread. Nothing here fails: an
// unreachable X server gives no monitors and the scale 1.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.hpp"

namespace kr::platform {

struct MonitorInfo {
  // The monitor's name as the system gives it ("DP-1", "HDMI-A-1"; "screen"
  // on Xvfb).
  std::string device_name;
  // The whole monitor (not its work area) in pixels.
  Rect bounds;
  // Points per pixel divisor: pixels / scale = points. At least 0.5; 1 when
  // the system names no scale.
  double scale = 1.0;
  // Hertz of the current mode; 60 when it cannot be read (or is 0 or 1).
  double refresh_rate = 60.0;
  // The display number: the monitor's position in the system's own list,
  // counted from 1. Capture sources name displays by it.
  std::uint32_t number = 0;
  // The system marks this monitor as the primary one (at most one is).
  bool primary = false;

  friend bool operator==(const MonitorInfo&, const MonitorInfo&) = default;
};

// The scale that a display resolution of `dpi` dots per inch gives: dpi / 96,
// at least 0.5; 1 for a value that is not positive (or not a number).
double scale_from_dpi(double dpi);

// Sorts monitors as `enumerate_monitors` returns them: the primary monitor
// first, the others by number; equal keys keep their order.
void sort_monitors(std::vector<MonitorInfo>& monitors);

class DisplayService {
 public:
  virtual ~DisplayService() = default;

  // Every monitor, sorted by `sort_monitors`. Empty when the desktop cannot be
  // reached.
  virtual std::vector<MonitorInfo> enumerate_monitors() const = 0;

  // The scale of the monitor nearest to the point (pixels); 1 when the
  // desktop cannot be reached.
  virtual double scale_at_point(double x, double y) const = 0;
};

// The desktop this program runs on ($DISPLAY, read at each call).
const DisplayService& system_displays();

// The X server `display_name` (":1", ":1.1"); an empty name means $DISPLAY.
std::unique_ptr<DisplayService> x11_display_service(std::string display_name);

}  // namespace kr::platform
