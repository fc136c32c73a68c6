#pragma once
// The windows the window-selection overlay offers, and the overlay's
// starting state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows.hpp"
#include "recording/capture_targets.hpp"
#include "app/host/app_host.hpp"

namespace kr::app {

// One window the user may pick: its application and title, its frame in
// desktop points, its identity, and whether it is on screen (false while it
// is minimised; only windows on screen are offered).
struct WindowChoice {
  std::string app_name;
  std::string title;
  project::Rect bounds;
  std::uint32_t id = 0;
  std::uint32_t pid = 0;
  bool on_screen = true;
  friend bool operator==(const WindowChoice&, const WindowChoice&) = default;
};

// Whether the window list's `window` can be picked at all: at least 64
// points each way, an application name, and not one of the desktop's own
// panels, docks and agents nor this program.
bool is_pickable_window(const recording::WindowInfo& window);

// The pickable windows, front to back, minimised ones included.
std::vector<WindowChoice> list_pickable_windows(const platform::WindowService& windows = platform::system_windows());

// An aspect-ratio preset of the window overlay's bar: its label and its
// width-to-height ratio ("Original", without one, gives the window back the
// bounds it had before the first preset).
struct AspectPreset {
  std::string_view label;
  std::optional<double> ratio;
};

inline constexpr std::array<AspectPreset, 5> kAspectPresets{{
    {"Original", std::nullopt},
    {"16:9", 16.0 / 9.0},
    {"4:3", 4.0 / 3.0},
    {"1:1", 1.0},
    {"9:16", 9.0 / 16.0},
}};

// The window-selection overlay's state: the display it covers (desktop
// points), the windows it offers, and what the pointer is over (found anew
// each frame). A preset click fixes the window it resized as `chosen`, whose
// bounds follow the resizes; `initial_bounds` are that window's bounds before
// the first preset, `preset` the last one applied with success, `error` the
// line shown under the bar after a failed resize.
struct WindowSelection {
  PointRect display;
  std::vector<WindowChoice> windows;
  std::optional<std::size_t> hovered;
  std::optional<WindowChoice> chosen;
  std::optional<project::Rect> initial_bounds;
  std::size_t preset = 0;
  std::optional<std::string> error;
};

// The starting state for `display`: the offered windows of `pickable` (the
// ones on screen, in the list's order), nothing hovered or chosen, preset
// "Original", no error.
WindowSelection new_window_selection(const PointRect& display, std::vector<WindowChoice> pickable);
// The same with the desktop's window list.
WindowSelection new_window_selection(const PointRect& display,
                                     const platform::WindowService& windows = platform::system_windows());

}  // namespace kr::app
