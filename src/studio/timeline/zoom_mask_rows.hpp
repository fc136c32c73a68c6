#pragma once
// The mask row and the zoom row of the timeline: each row's background, the
// clicks on it outside its items (a click or a drag seeks, a right click
// opens the row's menu) and its items (`zoom_mask_lanes_ui`). A double click
// on the zoom row adds a zoom there. Without zooms the zoom row has no
// background and reaches down to the panel's bottom, so a double click
// anywhere below the lanes adds the first one. GUI thread, inside the
// timeline panel's window.

#include "app/editor/panel_states.hpp"
#include "app/editor/axis.hpp"
#include "studio/timeline/lane_frame.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// The mask row (`is_mask`) or the zoom row with its top at `top`. The panel
// shows the mask row only while the first scene has masks.
void zoom_mask_row_ui(app::TimelineState& state, app::EditorState& editor, const LaneFrame& frame, float top,
                      bool is_mask);

}  // namespace kr::studio
