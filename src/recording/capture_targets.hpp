#pragma once
// What can be recorded: the displays, windows, microphones and cameras that
// the start picker offers and the recorder opens, and the display plan that
// maps a chosen source onto one display.
//
// Units: pixels are the desktop's (see platform/displays.hpp); points are
// pixels divided by the scale of the monitor concerned. Every list keeps the
// order in which the platform reports its entries.
//
// None of the lists fails: whatever cannot be listed gives an empty list (or
// leaves out the one entry concerned), so a machine without a camera or a
// sound server still offers its displays.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "platform/audio_devices.hpp"
#include "platform/cameras.hpp"
#include "platform/displays.hpp"
#include "platform/windows.hpp"
#include "recording/capture_source.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

struct WindowInfo {
  std::string title;
  std::string app_name;  // the executable's name without folder and extension
  std::string app_id;    // `app_name` in lower case (full Unicode mapping)
  Rect bounds;           // points: the visible frame divided by the window's scale
  std::uint32_t id = 0;  // the low 32 bits of the window handle; CaptureSource::Window names it
  std::uint32_t pid = 0;
  bool on_screen = true;  // not minimised
  friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

// A microphone or a camera: `id` opens it, `name` is shown.
struct MicrophoneInfo {
  std::string id;    // the sound server's source name ("kr_sine")
  std::string name;  // its description for people
  bool is_default = false;  // the sound server's default source
  friend bool operator==(const MicrophoneInfo&, const MicrophoneInfo&) = default;
};

struct CameraInfo {
  std::string id;    // the device path that opens it
  std::string name;  // the device's own name
  bool is_default = false;  // the first camera listed
  friend bool operator==(const CameraInfo&, const CameraInfo&) = default;
};

struct CaptureSources {
  std::vector<platform::Display> displays;  // as `DisplayService::list_displays` gives them
  std::vector<WindowInfo> windows;
  std::vector<MicrophoneInfo> microphones;
  std::vector<CameraInfo> cameras;
  friend bool operator==(const CaptureSources&, const CaptureSources&) = default;
};

// How one recording captures its display.
struct DisplayPlan {
  platform::DisplayId display_id = 0;
  // For an Area or Window source, the recorded rectangle in points relative
  // to the display's top-left corner (also when it covers the whole display);
  // none for a Display source.
  std::optional<Rect> crop;
  Rect bounds;       // the recorded rectangle in desktop points
  double scale = 1;  // the display's scale, at least 1
  std::uint32_t width_px = 0;   // even, 2 to 4096
  std::uint32_t height_px = 0;  // even, at least 2
  double recording_scale = 1;   // points per video pixel: bounds.width / width_px
  double refresh_rate = 60;
  friend bool operator==(const DisplayPlan&, const DisplayPlan&) = default;
};

// The platform services the lists come from; `system()` gives the machine's
// own.
struct CaptureServices {
  const platform::DisplayService& displays;
  const platform::WindowService& windows;
  const platform::AudioDeviceService& audio;
  const platform::CameraService& cameras;

  static CaptureServices system();
};

// Every list at once, in the order displays, windows (on-screen ones only),
// microphones, cameras.
CaptureSources discover_capture_sources(const CaptureServices& services = CaptureServices::system());

// The windows a recording can follow, front to back, without this program's
// own; without minimised windows when `on_screen_only` is set (the recorder
// and discovery), with them otherwise (the window picker).
std::vector<WindowInfo> list_windows(bool on_screen_only,
                                     const platform::WindowService& windows = platform::system_windows());

// The sound server's sources that are microphones (the monitors of sinks
// carry system sound and are left out), in the server's order.
std::vector<MicrophoneInfo> list_microphones(
    const platform::AudioDeviceService& audio = platform::system_audio_devices());

// The video capture devices; the first is the default.
std::vector<CameraInfo> list_cameras(const platform::CameraService& cameras = platform::system_cameras());

// Plans the display of `source` from the displays and windows of `sources`:
// the display the source names by its id (a Window's: the display that holds
// its centre, else the primary one, else the first).
// Errors (InvalidConfig): "unknown display <n>", "unknown window <n>", "no
// display", "capture area is outside the display", and for the sources that
// are never planned "the window is picked in the screen-sharing dialog (see
// window_stream_plan)" (PortalWindow) and "a device recording is sized by the
// device, not planned" (Device).
Result<DisplayPlan, RecordingError> plan_display(const CaptureSource& source, const CaptureSources& sources);

// The recorder log's notation:
//   DisplayPlan { display_id: 1, crop: None, bounds: Rect { ... }, scale: 1.5,
//   width_px: 1920, height_px: 1080, recording_scale: 0.6666666666666666,
//   refresh_rate: 60.0 }
// with `crop: Some(Rect { ... })` when there is a crop.
std::string debug_text(const DisplayPlan& plan);

}  // namespace kr::recording
