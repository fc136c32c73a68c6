#pragma once
// The editor's preview area: the crop and view row, the picture at the
// playhead fitted into the rest of the region (a click on it plays or
// pauses), the zoom indicator, the one-time window growth, the tool bar and
// the voice-over recorder. Keeps nothing of its own: everything lives in the
// editor state (`EditorState::canvas` holds the picture's texture). GUI
// thread only, inside a toolkit window.

#include "platform/dialogs.hpp"
#include "app/host/app_host.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Draws the canvas into `region` (points, screen coordinates) for this frame
// and applies what the user did in it. The image tool asks `dialogs` for its
// file.
void editor_canvas(app::EditorState& editor, const app::PointRect& region,
                   platform::Dialogs& dialogs = platform::system_dialogs());

}  // namespace kr::studio
