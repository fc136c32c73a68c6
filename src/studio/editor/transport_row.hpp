#pragma once
// The transport row over the timeline. GUI thread only.

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

inline constexpr float kTransportHeight = 40;
// The width of the timeline's vertical scroll bar, shown when its lanes are
// taller than the main view.
inline constexpr float kTimelineScrollBarWidth = 10;

// Draws the row across the current window's available width at the cursor,
// kTransportHeight high, and carries out a click in the same frame: split at
// the playhead, delete the selection (`app::delete_button_acts`), jump to
// the start or the end, play or pause, and the timeline zoom slider (a view
// setting: no undo step, nothing to save). The cursor ends under the row.
void transport_row(app::EditorState& editor);

}  // namespace kr::studio
