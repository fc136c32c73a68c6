#pragma once
// The editor's timeline panel: the ruler, the clip row and the lanes on one
// time axis, with the playhead over them. Clicks and drags on its empty
// parts seek; the wheel zooms around the pointer (with Shift: scrolls).

#include "app/editor/panel_states.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Draws the panel over the rest of the current window's content region (its
// full width; its height at least what its rows need) for one frame: settles
// zoom and scroll (app/timeline/panel_frame.hpp), draws the ruler, rows and
// lanes, applies the frame's seek, tidies the selection, draws the snap
// guide and the playhead, and keeps the playhead in view while playing.
// `state` is the panel's persistent state, borrowed from `editor` for the
// call (see `editor_timeline_panel`). GUI thread, inside a window.
void timeline_panel(app::TimelineState& state, app::EditorState& editor);

// `timeline_panel` on the editor's own state: moves it out of the editor
// for the call, leaving a fresh one there, and back after it.
void editor_timeline_panel(app::EditorState& editor);

}  // namespace kr::studio
