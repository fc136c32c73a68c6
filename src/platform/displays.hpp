#pragma once
// The displays (monitors) of the desktop and their scale.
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
#include <span>
#include <string>
#include <vector>

#include "platform/geometry.hpp"

namespace kr::platform {

// A display's number: the monitor's position in the system's own list,
// counted from 1 (0 only where it could not be read). Capture sources, the
// recorder and the recording metadata name a display by it.
using DisplayId = std::uint32_t;

// One display of the desktop, as the platform lists it. This one record goes
// from the listing through the start picker, the capture overlays and the
// recorder's start to the grabber; whoever needs the display again later
// finds it by `id` in a fresh listing.
struct Display {
  DisplayId id = 0;
  // The monitor's name as the system gives it ("DP-1", "HDMI-A-1"; "screen"
  // on Xvfb).
  std::string device_name;
  // The whole monitor (not its work area) in pixels.
  Rect pixels;
  // Points per pixel divisor: pixels / scale = points. At least 0.5; 1 when
  // the system names no scale.
  double scale = 1.0;
  // Hertz of the current mode; 60 when it cannot be read (or is 0 or 1).
  double refresh_rate = 60.0;
  // The system marks this monitor as the primary one (at most one is).
  bool primary = false;

  // The whole monitor in desktop points (`pixels` divided by `scale`).
  Rect points() const;
  // "Display <id>", and " (primary)" after it when the system marks it so.
  std::string label() const;

  friend bool operator==(const Display&, const Display&) = default;
};

// The scale that a display resolution of `dpi` dots per inch gives: dpi / 96,
// at least 0.5; 1 for a value that is not positive (or not a number).
double scale_from_dpi(double dpi);

// Sorts displays as `list_displays` returns them: the primary display first,
// the others by id; equal keys keep their order.
void sort_displays(std::vector<Display>& displays);

// The display `id` of a listing; null when it has none (it went away).
const Display* find_display(std::span<const Display> displays, DisplayId id);

// The display a recording or an overlay goes to: the first entry `wanted`
// picks out, else the primary one, else the first; null when there is none.
template <class Wanted>
const Display* chosen_display(std::span<const Display> displays, Wanted wanted) {
  for (const Display& display : displays) {
    if (wanted(display)) return &display;
  }
  for (const Display& display : displays) {
    if (display.primary) return &display;
  }
  return displays.empty() ? nullptr : &displays.front();
}

// The primary display, else the first; null without displays.
inline const Display* default_display(std::span<const Display> displays) {
  return chosen_display(displays, [](const Display&) { return false; });
}

class DisplayService {
 public:
  virtual ~DisplayService() = default;

  // Every display, sorted by `sort_displays`. Empty when the desktop cannot be
  // reached.
  virtual std::vector<Display> list_displays() const = 0;

  // The scale of the monitor nearest to the point (pixels); 1 when the
  // desktop cannot be reached.
  virtual double scale_at_point(double x, double y) const = 0;
};

// The desktop this program runs on ($DISPLAY, read at each call).
const DisplayService& system_displays();

// The X server `display_name` (":1", ":1.1"); an empty name means $DISPLAY.
std::unique_ptr<DisplayService> x11_display_service(std::string display_name);

}  // namespace kr::platform
