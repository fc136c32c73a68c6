#pragma once
// Closing a window whose save was refused. When another window saved the
// same project after this one opened it, this window's saves are refused
// (save_changed_elsewhere()) so that neither overwrites the other unasked.
// Leaving such an editor with edits still unsaved (its close button, the
// window's close, "Projects") asks "Keep your changes?" instead of dropping
// them: save over the other window's changes, keep them as a copy of the
// project, or discard them.
//
// The frame update owns the question (`App::refused_save_prompt`); the
// window host draws the dialog and hands back what was clicked this frame,
// and `answer_refused_save` carries the answer out on the GUI thread.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "app/shell/app.hpp"

namespace kr::app {

struct EditorState;

// What the "Keep your changes?" dialog gave this frame. `escape` is a press
// of the Escape key in this frame's input.
enum class RefusedSaveChoice : std::uint8_t { Unanswered, SaveOver, KeepCopy, Discard };
struct RefusedSaveAnswer {
  RefusedSaveChoice choice = RefusedSaveChoice::Unanswered;
  bool cancel = false;
  bool escape = false;
};

inline constexpr std::string_view kRefusedSaveTitle = "Keep your changes?";

// The dialog's message: "Another window changed “<name>” after it opened
// here, so your changes here are not saved. Save over that window's
// changes, keep yours as a copy of the project, or discard them?"
std::string refused_save_message(std::string_view project_name);

// Whether leaving `editor` must ask first: its saves are refused because
// another window changed the project, and it has changes to save.
bool refused_save_pending(const EditorState& editor);

// Writes the open project, as it is in `editor`, as a new package beside
// its own ("<name> (copy).kestrova", or the next free name), holding a copy
// of every file of the package (the recording too) and the project under a
// new id and the name "<name> (copy)". The open package is not touched.
// Returns the copy's folder. Errors: a sentence naming what could not be
// copied or written; a copy made part way is removed. Blocks while the
// files are copied.
Result<std::filesystem::path, std::string> keep_open_project_as_copy(const EditorState& editor);

// Carries out the answer while the question is pending and the editor
// shows. Escape or Cancel only close it (the editor stays open). Save over
// saves as Ctrl+S does after the refusal (SaveForm::Asked), then leaves for
// the start picker; a save that fails keeps the editor open with its notice.
// Keep as a copy writes `keep_open_project_as_copy`, lists the copy first
// among the recent projects, leaves without saving the open package, and
// the start picker's notice reads "Your changes are kept in “<name>
// (copy)”."; a copy that fails keeps the editor open and says why in the
// error dialog. Discard leaves without saving.
void answer_refused_save(App& app, Frame& frame, const RefusedSaveAnswer& answer);

// The dialog, drawn by the window host: what was clicked this frame.
using RefusedSaveDialog = std::function<RefusedSaveAnswer(App&, Frame&, std::string_view project_name)>;

// The frame step that shows the dialog while the question is pending and
// carries out its answer.
FrameHooks::Step refused_save_step(RefusedSaveDialog dialog);

}  // namespace kr::app
