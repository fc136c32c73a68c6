#pragma once
// The area overlay's content: the display's still picture dimmed around the
// rectangle being dragged, its white outline and size label, or the hint
// while nothing is dragged.

#include <imgui.h>

#include "app/overlays/capture_overlays.hpp"
#include "studio/extra_window.hpp"

namespace kr::studio {

// One frame of the area overlay into `draw` (over the still picture) for a
// window of `size` whose top-left corner is `origin` on the desktop: applies
// `input` to the overlay's drag (app/overlays/area_selection.hpp), paints what it
// holds and answers.
app::OverlayAnswer area_selection_overlay(ImDrawList* draw, ImVec2 size, app::PointPos origin,
                                          const ExtraWindowInput& input, app::AreaSelect& overlay);

}  // namespace kr::studio
