#pragma once
// What a recording captures (`CaptureSource`) and how the display recorder
// grabs the screen (`CaptureBackend`), with the debug notation the recorder
// log prints them in, and the guard around the PIPEWIRE_NODE variable.

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/displays.hpp"
#include "project/config/values.hpp"

namespace kr::recording {

using project::Rect;

// The start picker builds one from the user's choice; the recorder plans the
// display from it.
struct CaptureSource {
  // A whole display, by its display number (the `id` of its
  // `platform::Display`).
  struct Display {
    platform::DisplayId display_id = 0;
    friend bool operator==(const Display&, const Display&) = default;
  };
  // A rectangle of the desktop in points (each display's pixels divided by
  // its own scale), recorded from the named display. It may lie partly
  // outside that display: planning the display clips or refuses it.
  struct Area {
    platform::DisplayId display_id = 0;
    Rect rect_points;
    friend bool operator==(const Area&, const Area&) = default;
  };
  // One top-level window, by its window id.
  struct Window {
    std::uint32_t window_id = 0;
    friend bool operator==(const Window&, const Window&) = default;
  };
  // A window the user picks in the system's screen-sharing dialog; never
  // planned on this platform.
  struct PortalWindow {
    friend bool operator==(const PortalWindow&, const PortalWindow&) = default;
  };
  // An outside capture device recorded like a camera, sized by the device;
  // never planned.
  struct Device {
    std::string id;
    friend bool operator==(const Device&, const Device&) = default;
  };

  std::variant<Display, Area, Window, PortalWindow, Device> value;

  template <class Alternative>
    requires std::is_constructible_v<decltype(value), Alternative>
  CaptureSource(Alternative alternative) : value(std::move(alternative)) {}

  friend bool operator==(const CaptureSource&, const CaptureSource&) = default;
};

// How the display recorder grabs the screen. The display recorder chooses;
// on Linux it is always X11Grab.
struct CaptureBackend {
  // Desktop duplication (ffmpeg's ddagrab source) on output `output_idx` of
  // the first graphics adapter. Windows only.
  struct Dda {
    std::uint32_t output_idx = 0;
    friend bool operator==(const Dda&, const Dda&) = default;
  };
  // GDI screen grabbing (ffmpeg's gdigrab input). Windows only.
  struct Gdi {
    friend bool operator==(const Gdi&, const Gdi&) = default;
  };
  // X11 screen grabbing (ffmpeg's x11grab input) from the X server the
  // program runs on.
  struct X11Grab {
    friend bool operator==(const X11Grab&, const X11Grab&) = default;
  };

  std::variant<Dda, Gdi, X11Grab> value;

  template <class Alternative>
    requires std::is_constructible_v<decltype(value), Alternative>
  CaptureBackend(Alternative alternative) : value(std::move(alternative)) {}

  friend bool operator==(const CaptureBackend&, const CaptureBackend&) = default;
};

// The debug notation, as the recorder log prints these values:
//   Area { display_id: 2, rect_points: Rect { x: 10.0, y: 20.5, width: 640.0, height: 360.0 } }
//   Device { id: "usb-cam" }   PortalWindow   Dda { output_idx: 0 }   Gdi
std::string debug_text(const Rect& rect);
std::string debug_text(const CaptureSource& source);
std::string debug_text(const CaptureBackend& backend);

// Guards the PIPEWIRE_NODE environment variable around an opened input
// stream: released with its flag on, it removes the variable; with the flag
// off it changes nothing. The microphone openers create it with the flag off
// before they open an input stream, and nothing on this platform turns the
// flag on.
class PipewireNodeGuard {
 public:
  explicit PipewireNodeGuard(bool set_by_this_opener = false) : set_by_this_opener_(set_by_this_opener) {}
  PipewireNodeGuard(const PipewireNodeGuard&) = delete;
  PipewireNodeGuard& operator=(const PipewireNodeGuard&) = delete;
  ~PipewireNodeGuard();

  bool set_by_this_opener() const { return set_by_this_opener_; }

 private:
  bool set_by_this_opener_;
};

}  // namespace kr::recording
