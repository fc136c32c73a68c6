#pragma once
// The controls and dialogs for moving a project to the Trash: the left end of
// the editor's top bar ("Projects" and "Move project to Trash"), and the
// "Move to Trash?" and "Keep this recording?" dialogs, and "Keep your
// changes?" for a window whose save was refused. The dialogs only
// report what was clicked; `recording_dialogs_step` (finished_recording.hpp)
// carries the answer out. The window host installs them with
// `hooks.recording_dialogs = recording_dialogs_step(keep_dialog, trash_dialog);`.

#include <functional>
#include <string>
#include <string_view>

#include "app/shell/app.hpp"
#include "app/screens/finished_recording.hpp"
#include "app/screens/refused_save.hpp"

namespace kr::studio {

// The dialogs' messages, the name between typographic quotes.
std::string trash_confirm_message(std::string_view project_name);
std::string keep_recording_message(std::string_view project_name);

// The left end of the editor's top bar: the folder button ("Projects") sets
// `back_to_projects`; the trash button ("Move project to Trash") sets the
// editor's trash request unless one of its dialogs is open
// (`app::blocking_dialog_shown`); then `rest` draws
// the rest of the row in a child area laid out from the right edge.
void editor_project_buttons(app::EditorState& editor, bool& back_to_projects, const std::function<void()>& rest = {});

// The bodies, 380 points wide: the message, then the buttons, whose clicks go
// into `answer`.
void trash_confirm_body(std::string_view project_name, app::TrashConfirmAnswer& answer);
void keep_recording_body(std::string_view project_name, app::KeepRecordingAnswer& answer);

// The dialog windows, centred, titled "Keep this recording?" and
// "Move to Trash?", neither collapsible nor resizable; Escape pressed this
// frame is reported as `escape`.
app::KeepRecordingAnswer keep_dialog(app::App& app, app::Frame& frame, std::string_view project_name);
app::TrashConfirmAnswer trash_dialog(app::App& app, app::Frame& frame, std::string_view project_name);

// "Keep your changes?" (app/screens/refused_save.hpp), drawn as the dialogs above:
// the message, then "Save over", "Keep as a copy", "Discard" and "Cancel".
// The window host installs it with
// `hooks.refused_save = refused_save_step(refused_save_dialog);`.
void refused_save_body(std::string_view project_name, app::RefusedSaveAnswer& answer);
app::RefusedSaveAnswer refused_save_dialog(app::App& app, app::Frame& frame, std::string_view project_name);

}  // namespace kr::studio
