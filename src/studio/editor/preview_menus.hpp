#pragma once
// Two small pop-up menus of the editor, drawn inside an open pop-up each
// frame: the preview quality ("Full" or "Performance") and the voice-over
// recorder's microphone. GUI thread only.

#include "ui/picker_widgets.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// The caption "Preview quality" and the ticked rows "Full" and "Performance";
// a click applies at once (`app::choose_preview_quality`).
void preview_quality_menu(app::EditorState& editor);

// The picker menus' look (`ui::apply_menu_style` with `colours`), at least
// max(`width`, 260) points wide, and the microphone rows
// (`capture_device_menu`).
void voice_over_microphone_menu(const ui::MenuColours& colours, float width, app::EditorState& editor);

}  // namespace kr::studio
