#pragma once
// The sidebar section of the selected slice: for a title card its length and
// fill (and a way to give the whole video that fill); for every slice the
// transition into it and the transition's length.

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Draws the section while the selected slice index lies within the first
// scene's slices; nothing otherwise. The card's length is applied once, when
// its slider is let go, as one undo step (it moves the later items); until
// then the dragged value is held in the toolkit's per-id memory, since the
// card is read again every frame. The transition's length is a live slider.
void cut_inspector(app::EditorState& editor);

}  // namespace kr::studio
