#pragma once
// The crop editor on the canvas while the crop dialog is open: the crop
// rectangle over the raw recording, moved or resized by its edges and
// corners with the pointer, the rest of the picture dimmed, its size in
// percent under it; Enter applies it (`app::set_crop`), Escape drops it.
// Keeps nothing of its own (the dialog's state is `EditorState::crop_dialog`).
// GUI thread only, inside a toolkit window.

#include "app/host/app_host.hpp"
#include "app/editor/crop_edit_rules.hpp"
#include "app/editor/panel_states.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Draws and runs the crop editor over the picture `picture` (points, screen
// coordinates) when the crop dialog is open; nothing otherwise.
void crop_editor(app::EditorState& editor, const app::PointRect& picture);

// The pointer's shape over its edges is `show_edit_cursor`
// (studio/masks/mask_areas.hpp).

}  // namespace kr::studio
