#pragma once
// A title rewritten in place on the canvas: a dark box over the title with a
// multi-line field in a type size that follows the title's; each change is
// written into the project at once (the rendered title follows), and the
// whole editing becomes one undo step when it ends: Escape, Ctrl+Enter, the
// field losing the focus, or the title no longer drawn. Enter breaks the
// line. Each line stands by the title's alignment (left, centred or right),
// as the title draws it: the toolkit's field, which lays lines out from the
// left alone, takes the keys and the pointer with its own text hidden, and
// the lines, the selection and the caret are drawn where they align. Keeps
// nothing of its own
// (`EditorState::inline_title`). GUI thread only, inside a toolkit window.

#include "app/editor/canvas_rules.hpp"
#include "app/editor/canvas_state.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Draws and runs the editing over the picture of `mapping` while a title is
// being rewritten; nothing otherwise.
void inline_title_editor(app::EditorState& editor, const app::CanvasMapping& mapping);

}  // namespace kr::studio
