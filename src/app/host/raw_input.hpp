#pragma once
// The pointer events of a frame, as the window host collects them before the
// GUI sees them, and the hook that keeps the pointer right while the compact
// bar changes height.
//
// The compact bar keeps its bottom edge in place: when it grows or shrinks,
// its top moves, and everything under a pointer that did not move slides by
// the height difference. The window system sends no pointer event for that,
// so the hook adds one, and the hover state follows what is under the
// pointer.

#include <optional>
#include <variant>
#include <vector>

#include "app/host/app_host.hpp"

namespace kr::app {

namespace pointer_event {
struct Moved {
  PointPos position;  // in the window's points
  friend bool operator==(const Moved&, const Moved&) = default;
};
struct Gone {
  friend bool operator==(const Gone&, const Gone&) = default;
};
}  // namespace pointer_event

using PointerEvent = std::variant<pointer_event::Moved, pointer_event::Gone>;

struct RawInput {
  // The window's drawing area this frame, when the host knows it.
  std::optional<PointSize> screen_size;
  // In the order they happened.
  std::vector<PointerEvent> events;
};

// What the hook keeps between frames.
struct RawInputMemory {
  std::optional<PointSize> screen_size;  // the previous frame's
  std::optional<PointPos> pointer;       // the last known position
};

// Runs before each frame. In the compact bar (`full_window` false), when the
// frame has a screen size, no pointer event of its own, the previous size
// and pointer are known, and only the height changed, it puts a move to the
// last pointer position shifted down by (new height - old height) in front of
// the events. Then it remembers the last pointer position (a Gone event
// forgets it) and the screen size.
void raw_input_hook(RawInputMemory& memory, bool full_window, RawInput& input);

}  // namespace kr::app
