#pragma once
// The layer items on the canvas: an invisible area over each item the last
// frame drew (a smaller item above a larger one), outlined while hovered or
// selected; a click selects, a drag moves the item (written in place, one
// undo step on release), a double-click on a title or a click on a selected
// title rewrites it in place (studio/layers/inline_title.hpp). Keeps nothing
// of its own (`EditorState::canvas_item_drag`). GUI thread only, inside a
// toolkit window.

#include "app/editor/canvas_rules.hpp"
#include "app/editor/canvas_state.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Draws and runs the items' areas over the picture of `mapping`, then the
// frame's part of a move in progress. Made after the mask boxes.
void canvas_layer_items(app::EditorState& editor, const app::CanvasMapping& mapping);

}  // namespace kr::studio
