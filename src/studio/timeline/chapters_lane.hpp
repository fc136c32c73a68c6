#pragma once
// The chapters lane: a 22 px row with every placed chapter as a pill (a flag
// and its title) at its time, with a short tick below it. On the empty row a
// double click adds a chapter there, a click or a drag seeks and a right
// click opens the lane's menu. On a pill a click selects the chapter (the
// sidebar on its Chapters section) and seeks to it, a drag moves it (one
// undo step when the button comes up, wherever the pointer then is) and a
// right click opens its menu. GUI thread, inside the timeline panel's window.

#include "app/editor/panel_states.hpp"
#include "app/editor/axis.hpp"
#include "studio/timeline/lane_frame.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

inline constexpr float kChaptersLaneHeight = 22;

// Draws and handles the lane with its top at `top`. Keeps nothing between
// frames but the drag's snapshot in `state`.
void chapters_lane_ui(app::TimelineState& state, app::EditorState& editor, const LaneFrame& frame, float top);

}  // namespace kr::studio
