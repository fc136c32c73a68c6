#pragma once
// The capture-target overlays: when the user chooses to record an area or a
// single window, a borderless window covers the display with a still picture
// of it, in which the user draws the area or clicks the window; the choice
// then starts the recording.
//
// The start picker's `SelectArea` and `SelectWindow` actions leave their
// request in `App::area_select` / `App::window_select`; the frame update's
// overlay step (`capture_overlays_step`, app/frame/capture_overlays_step.hpp) opens
// the overlay for it in the same frame (`open_area_overlay`,
// `open_window_overlay`) and hosts it every frame after
// (`run_capture_overlays`) until it is cancelled or a target is chosen. The
// App's field stays set while its overlay is open. The overlays' windows are
// the window host's (`OverlayWindows`).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/displays.hpp"
#include "platform/screenshots.hpp"
#include "recording/capture_targets.hpp"
#include "app/picker/sources.hpp"
#include "app/picker/window_selection.hpp"

namespace kr::app {

// The display an overlay covers: its rectangle in desktop points and its
// scale, for the overlay's window, and the display record itself.
struct OverlayDisplay {
  PointRect rect;
  double scale = 1;
  platform::Display display;
  friend bool operator==(const OverlayDisplay&, const OverlayDisplay&) = default;
};

// What the area overlay's content keeps between frames.
struct AreaDrag {
  std::optional<PointPos> start;  // window points, while the button is held
  std::optional<PointRect> rect;  // the rectangle drawn so far
};

// The area overlay while it is open. The still picture is made on its first
// frame, and again on every frame after while it fails.
struct AreaSelect {
  OverlayDisplay display;
  std::optional<platform::Screenshot> backdrop;
  RecordRequest request;
  AreaDrag drag;
};

// The window overlay while it is open; its still picture as the area's.
struct WindowSelect {
  OverlayDisplay display;
  WindowSelection selection;
  std::optional<platform::Screenshot> backdrop;
  RecordRequest request;
};

// What an overlay's content answers in a frame.
namespace overlay_answer {
struct Choosing {
  friend bool operator==(const Choosing&, const Choosing&) = default;
};
struct Cancelled {
  friend bool operator==(const Cancelled&, const Cancelled&) = default;
};
// A rectangle in desktop points.
struct AreaChosen {
  project::Rect rect;
  friend bool operator==(const AreaChosen&, const AreaChosen&) = default;
};
// The window and the bounds it had when chosen (desktop points).
struct WindowChosen {
  std::uint32_t id = 0;
  project::Rect bounds;
  bool minimised = false;
  friend bool operator==(const WindowChosen&, const WindowChosen&) = default;
};
// The window overlay's aspect preset `preset` (an index of `kAspectPresets`)
// was clicked; the overlay stays open.
struct PresetClicked {
  std::size_t preset = 0;
  friend bool operator==(const PresetClicked&, const PresetClicked&) = default;
};
}  // namespace overlay_answer

using OverlayAnswer = std::variant<overlay_answer::Choosing, overlay_answer::Cancelled, overlay_answer::AreaChosen,
                                   overlay_answer::WindowChosen, overlay_answer::PresetClicked>;

inline constexpr const char* kAreaOverlayTitle = "Select area";
inline constexpr const char* kWindowOverlayTitle = "Select window";

// The overlays' native windows, as the window host shows them.
class OverlayWindows {
 public:
  virtual ~OverlayWindows() = default;
  // Shows the overlay window (opening it on the first call) covering the
  // overlay's display with its still picture behind the content, runs one
  // frame of the content and gives its answer.
  virtual OverlayAnswer show_area(AreaSelect& overlay) = 0;
  virtual OverlayAnswer show_window(WindowSelect& overlay) = 0;
  // The overlay titled `title` ended: its window goes.
  virtual void close(std::string_view title) = 0;
};

// What the overlays ask of the desktop; `system_capture_overlay_services()`
// gives the machine's own, tests replace members.
struct CaptureOverlayServices {
  // The windows the window overlay offers, before the on-screen filter.
  std::function<std::vector<WindowChoice>()> pickable_windows;
  // Every window, minimised ones included (the re-listing after a choice).
  std::function<std::vector<recording::WindowInfo>()> windows;
  // Restores a minimised window and brings it to the front.
  std::function<bool(std::uint32_t id)> activate_window;
  // Moves and resizes the window of process `pid` nearest to `hint` to
  // `target` (desktop points); false when it could not
  // (recording::move_window).
  std::function<bool(std::uint32_t pid, const project::Rect& hint, const project::Rect& target)> move_window;
  // The still picture of the overlay's display.
  std::function<std::optional<platform::Screenshot>(const OverlayDisplay&)> screen_backdrop;
  std::function<void(std::chrono::milliseconds)> sleep;
};

CaptureOverlayServices system_capture_overlay_services();

// The overlays' part of the shell, kept between frames by the overlay step.
struct CaptureOverlays {
  CaptureOverlayServices services = system_capture_overlay_services();
  // The host's overlay windows; without them no overlay opens.
  OverlayWindows* windows = nullptr;
  std::optional<AreaSelect> area;
  std::optional<WindowSelect> window;
};

// The overlay covering `display`.
OverlayDisplay overlay_display(const platform::Display& display);

// Opens the area (window) overlay for `request` on the request's display
// (the picker's primary one, else its first), with no listing of its own.
// Without a display nothing opens; returns whether one did.
bool open_area_overlay(CaptureOverlays& overlays, RecordRequest request);
bool open_window_overlay(CaptureOverlays& overlays, RecordRequest request);

// After a window was chosen: up to 8 times, waits 120 ms and looks for the
// window `id` in the window list, giving its bounds as soon as it is found;
// `chosen_bounds` when it never is.
project::Rect refind_window_bounds(const CaptureOverlayServices& services, std::uint32_t id,
                                   const project::Rect& chosen_bounds);

}  // namespace kr::app
