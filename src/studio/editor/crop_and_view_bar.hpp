#pragma once
// The row above the preview: the output aspect ratio menu, the Crop button
// and, while the crop dialog is open, Reset, Cancel and Done; then the view
// controls (preview size + and −, the preview quality menu). GUI thread only.

#include "project/config/output.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// The whole row, laid out from the cursor in one line.
void crop_and_view_bar(app::EditorState& editor);

// The aspect ratio menu's body (at least 220 points wide): a ticked row per
// choice; a click records one undo step, sets the ratio and closes the menu.
// `current` is the ratio as it was when the row was drawn.
void aspect_ratio_menu(const project::AspectRatio& current, app::EditorState& editor);

// The view group: "Preview size +", "Preview size −" and the quality button
// with its menu.
void preview_view_controls(app::EditorState& editor);

}  // namespace kr::studio
