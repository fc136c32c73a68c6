#pragma once
// The shape of a native window: the part of it that is drawn and that takes
// pointer input. A compact bar on a see-through window is shaped to the bar
// (and any pop-up open over it), so clicks beside it reach the windows behind.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/result.hpp"

namespace kr::platform {

// A rectangle in window pixels.
struct ShapeRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ShapeRect&, const ShapeRect&) = default;
};

class WindowShape {
 public:
  virtual ~WindowShape() = default;
  // Makes the union of `rects` the window's only drawn and input area.
  // Errors: the window system refused the shape (the window is gone).
  virtual Result<void> set_rectangles(std::span<const ShapeRect> rects) = 0;
  // The whole window is drawn and takes input again.
  virtual Result<void> clear() = 0;
};

// The shape of the X11 window `window` on `display_name` (empty: $DISPLAY),
// with a connection of its own. Errors: no X server answers, or it lacks the
// SHAPE extension.
Result<std::unique_ptr<WindowShape>> open_x11_window_shape(std::uint64_t window, const std::string& display_name = "");

}  // namespace kr::platform
