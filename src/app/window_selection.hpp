#pragma once
// The windows the window-selection overlay offers, and the overlay's
// starting state.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows.hpp"
#include "recording/capture_targets.hpp"
#include "app/app_host.hpp"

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

// The window-selection overlay's state: the display it covers (desktop
// points), the windows it offers, and what the pointer is over.
struct WindowSelection {
  PointRect display;
  std::vector<WindowChoice> windows;
  std::optional<std::size_t> hovered;
};

// The starting state for `display`: the offered windows of `pickable` (the
// ones on screen, in the list's order), nothing hovered.
WindowSelection new_window_selection(const PointRect& display, std::vector<WindowChoice> pickable);
// The same with the desktop's window list.
WindowSelection new_window_selection(const PointRect& display,
                                     const platform::WindowService& windows = platform::system_windows());

}  // namespace kr::app
