#pragma once
// The window overlay's rules without drawing: which window is highlighted,
// where its label, the preset bar and the "Record window" button stand, what
// a click does, and how an aspect preset resizes the real window.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "app/overlays/capture_overlays.hpp"
#include "app/picker/window_selection.hpp"

namespace kr::app {

// Where the window overlay's parts stand around the active window, in the
// overlay's own points (its top-left corner is 0, 0).
struct WindowOverlayLayout {
  PointRect highlight;  // the window's bounds cut to the overlay
  PointRect label;      // the pill under the highlight
  std::string label_text;
  PointRect bar;  // the preset bar across the highlight's middle
  std::array<PointRect, kAspectPresets.size()> chips;
  PointRect record_button;
  std::optional<PointRect> error_pill;  // when there is an error line
};

// What the user did to the window overlay since its last frame, in the
// overlay's own points.
struct WindowOverlayInput {
  std::optional<PointPos> hover;        // the pointer, while it is over the overlay
  bool clicked = false;                 // a press this frame
  std::optional<PointPos> click_point;  // where it was
  bool escape = false;                  // Escape, or the window manager's close
};

// One frame's answer with the layout to draw (none without an active window).
struct WindowOverlayFrame {
  OverlayAnswer answer = overlay_answer::Choosing{};
  std::optional<WindowOverlayLayout> layout;
};

// The label of `window`: its application name, then "  ·  " and its title
// when it has one, then "  ·  ", its width, " × " and its height rounded to
// whole points.
std::string window_label_text(const WindowChoice& window);

// The layout around `active` (desktop points) on an overlay of `size` whose
// top-left corner is `origin` on the desktop; `error` is the selection's.
WindowOverlayLayout window_overlay_layout(const WindowChoice& active, PointPos origin, PointSize size,
                                          const std::optional<std::string>& error);

// The window the overlay highlights: the chosen one, else the hovered one;
// null for none.
const WindowChoice* active_window(const WindowSelection& selection);

// One frame of the window overlay: finds the hovered window (the first of
// the list whose bounds hold the pointer, edges included), lays out the
// active one and acts on the click: a chip answers `PresetClicked`, the
// button or the highlight `WindowChosen` with the active window, anywhere
// else deselects (chosen, initial bounds, preset and error cleared; the real
// window keeps its size). Escape cancels, also in the frame of a choice.
WindowOverlayFrame window_selection_step(WindowSelection& selection, const WindowOverlayInput& input, PointPos origin,
                                         PointSize size);

// Moves the window of process `pid` nearest to `hint` to `target`; false
// when it could not.
using MoveWindow = std::function<bool(std::uint32_t pid, const project::Rect& hint, const project::Rect& target)>;

// The text shown when a preset could not resize the window.
inline constexpr const char* kResizeFailed = "Allow Kestrova in Accessibility settings to resize windows";

// Applies preset `preset` (an index of `kAspectPresets`): the hovered window
// becomes the chosen one when none is (with neither nothing happens), its
// bounds before the first preset are kept, and it is moved to the ratio's fit
// inside the display less its top 38 points ("Original": to the kept
// bounds). On success the window's bounds and the preset follow and the
// error clears; on failure the error reads `kResizeFailed` and both stay.
void apply_aspect_preset(WindowSelection& selection, std::size_t preset, const MoveWindow& move_window);

}  // namespace kr::app
