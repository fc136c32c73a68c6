#pragma once
// The items of the zoom row and the mask row: every zoom (or mask) of the
// first scene as one rounded box per kept piece of its source range, with
// its label, coloured by selection and dimmed when disabled. A click selects
// the item and seeks, a right click selects it and opens its menu, a drag
// moves it and a drag on an end (items over 18 px wide) trims it; the drag
// itself is carried on by the panel's gestures (app/timeline/gestures.hpp).
// GUI thread, inside the timeline panel's window.

#include <vector>

#include "app/editor/panel_states.hpp"
#include "app/editor/axis.hpp"
#include "studio/timeline/lane_frame.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// The row's height; item boxes lie 4 below its top to 4 above its bottom.
inline constexpr float kZoomMaskRowHeight = 48;

// Draws and handles the masks (`is_mask`) or zooms on the row whose top is
// `top`. `snap_times` (`app::zoom_mask_snap_times`) and `recording_end_ms`
// (the recording's length) go to the drags it starts. Keeps nothing between
// frames.
void zoom_mask_lanes_ui(app::TimelineState& state, app::EditorState& editor, const LaneFrame& frame, float top,
                        bool is_mask, const std::vector<double>& snap_times, double recording_end_ms);

}  // namespace kr::studio
