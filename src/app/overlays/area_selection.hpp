#pragma once
// The area overlay's rules without drawing: how a drag becomes the
// rectangle to record, when a release chooses it, and its size label.

#include <optional>
#include <string>

#include "app/overlays/capture_overlays.hpp"

namespace kr::app {

// A rectangle narrower or lower than this (points) is dropped on release;
// this size itself passes.
inline constexpr float kSmallestArea = 32;

// What the user did to the area overlay since its last frame, in the
// overlay's own points (its top-left corner is 0, 0).
struct AreaOverlayInput {
  PointPos pointer;                // also outside the window
  std::optional<PointPos> press;   // where this frame's press was
  bool button_down = false;
  bool released = false;           // the end of a press this frame
  bool escape = false;             // Escape, or the window manager's close
};

// One frame of the area overlay over a window of `size` whose top-left
// corner is `origin` on the desktop. A press starts a drag there; while the
// drag lasts the rectangle spans its start and the pointer, kept inside the
// window. A release with a rectangle at least `kSmallestArea` each way
// chooses it (in desktop points, `drag` left as it is); a smaller one is
// dropped with its drag. Escape cancels, also in the frame of a choice.
OverlayAnswer area_selection_step(AreaDrag& drag, PointSize size, PointPos origin, const AreaOverlayInput& input);

// The size label of `rect`: its width, " × " and its height, each rounded to
// a whole point (halves away from zero): "400 × 300".
std::string area_size_label(const PointRect& rect);

}  // namespace kr::app
