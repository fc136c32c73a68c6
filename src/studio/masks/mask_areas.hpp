#pragma once
// The selected mask's boxes on the canvas while the playhead lies in its
// range: each box framed with handles, moved or resized with the pointer
// (whole recording pixels, written in place so the picture follows), the
// drag one undo step on release (app/editor/mask_area_rules.hpp). Keeps
// nothing of its own (`EditorState::mask_drag`). GUI thread only, inside a
// toolkit window.

#include "app/editor/canvas_rules.hpp"
#include "app/editor/crop_edit_rules.hpp"
#include "app/editor/canvas_state.hpp"
#include "app/editor/panel_states.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Draws and runs the mask boxes over the picture of `mapping`. Made before
// the layer items' areas, which lie above it and take the pointer first.
void mask_areas(app::EditorState& editor, const app::CanvasMapping& mapping);

// Over a crop or mask box, shows `cursor` for this frame: the grab cursor (`ui::request_grab_cursor`,
// the closed hand while `dragging`) or the toolkit's resize shapes.
void show_edit_cursor(app::EditCursor cursor, bool dragging);

}  // namespace kr::studio
