#pragma once
// The layer lanes: one 40 px lane per layer track of the session (titles,
// images and videos over the recording), 44 px apart. Each item is a box at
// its place in output time with its icon and label when over 40 px wide. A
// click selects it and seeks, a right click selects it and opens its menu,
// a drag moves it and a drag on an end (boxes over 18 px wide) trims it, one
// undo step when the button comes up (app/layers/layer_drag.hpp). A click on
// empty lane space seeks. GUI thread, inside the timeline panel's window.

#include "app/editor/panel_states.hpp"
#include "app/editor/axis.hpp"
#include "studio/timeline/lane_frame.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Runs the layer drag's frame, then draws and handles the lanes with the
// first one's top at `top`. Keeps nothing between frames but the drag.
void layer_lanes_ui(app::TimelineState& state, app::EditorState& editor, const LaneFrame& frame, float top);

}  // namespace kr::studio
