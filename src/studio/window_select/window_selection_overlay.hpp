#pragma once
// The window overlay's content: the display's still picture dimmed around
// the window under the pointer (or the one a preset fixed), its label, the
// aspect-preset bar with "Record window", and the resize error; the hint
// while no window is under the pointer.

#include <imgui.h>

#include "app/overlays/capture_overlays.hpp"
#include "studio/extra_window.hpp"

namespace kr::studio {

// One frame of the window overlay into `draw` (over the still picture) for a
// window of `size` whose top-left corner is `origin` on the desktop: applies
// `input` to the overlay's selection (app/overlays/window_overlay.hpp), paints it and
// answers (a clicked preset is applied by the caller).
app::OverlayAnswer window_selection_overlay(ImDrawList* draw, ImVec2 size, app::PointPos origin,
                                            const ExtraWindowInput& input, app::WindowSelect& overlay);

}  // namespace kr::studio
