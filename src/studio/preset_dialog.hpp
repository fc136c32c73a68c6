#pragma once
// The editor's small modal dialog that saves the open project's
// configuration as a new preset, renames a preset or deletes one. The editor
// shows it every frame while its slot is filled (PresetDialog,
// app/editor/preset_dialog_state.hpp) and drops it when `close` is set. The file
// work runs at once, on the GUI thread, when the user confirms: on success
// it sets the editor's toast and asks to close, on failure it shows the
// error and stays open. Nothing it does changes the open project.

#include <filesystem>
#include <string>
#include <string_view>

#include <imgui.h>

#include "app/editor/preset_dialog_state.hpp"

namespace kr::app {
struct EditorState;  // app/editor/editor_state.hpp
}  // namespace kr::app

namespace kr::studio {

// The dialog's content is this wide, in points.
inline constexpr float kPresetDialogWidth = 360;

// "Save preset as" / "Rename preset" / "Delete preset", and the confirm
// button's "Save" / "Rename" / "Delete".
std::string_view preset_dialog_title(app::PresetDialogKind kind);
std::string_view preset_dialog_confirm_label(app::PresetDialogKind kind);

// The question of the Delete dialog, naming the bundle folder's stem:
// "Delete “<stem>”? The preset is removed from the presets folder; this
// cannot be undone."
std::string preset_delete_question(const std::filesystem::path& bundle);

// Draws the dialog (title, question or name field, error, buttons) and
// carries out a confirmation. Enter confirms and Escape closes, whatever has
// the keyboard focus.
void preset_dialog(app::PresetDialog& dialog, ImU32 title_colour, ImU32 error_colour, app::EditorState& editor, bool& close);

// The Cancel and confirm buttons, right-aligned, and what the frame's keys and
// clicks ask for: confirming (the button or Enter) wins over Cancel, then
// Cancel or Escape close without any change.
void preset_dialog_buttons(std::string_view confirm_label, bool enter, bool escape, app::PresetDialog& dialog,
                           app::EditorState& editor, bool& close);

// What confirming does for the dialog's kind (see the file comment); the
// failure's text goes into `dialog.error`.
void confirm_preset_dialog(app::PresetDialog& dialog, app::EditorState& editor, bool& close);

}  // namespace kr::studio
