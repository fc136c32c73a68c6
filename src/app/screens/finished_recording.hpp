#pragma once
// After a recording, and moving projects to the Trash. A recording just made
// is not yet something the user chose to keep: leaving its editor (or
// closing the window) asks "Keep this recording?", which keeps it or moves
// it to the Trash. The editor's trash button asks "Move to Trash?" for the
// open project, and a recent project's card on the start picker moves it to
// the Trash at once.
//
// The frame update owns the questions; the window host draws the dialogs
// and hands back what was clicked this frame (`KeepRecordingAnswer`,
// `TrashConfirmAnswer`), and the functions here carry the answer out. Every
// move to the Trash runs synchronously on the GUI thread; a failed one is
// reported in the error dialog, and the package stays where it was.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/trash.hpp"
#include "app/shell/app.hpp"

namespace kr::app {

// What the "Keep this recording?" dialog gave this frame. `escape` is a
// press of the Escape key in this frame's input.
enum class KeepChoice : std::uint8_t { Unanswered, Keep, MoveToTrash };
struct KeepRecordingAnswer {
  KeepChoice choice = KeepChoice::Unanswered;
  bool cancel = false;
  bool escape = false;
};

// What the "Move to Trash?" dialog gave this frame.
struct TrashConfirmAnswer {
  bool confirm = false;
  bool cancel = false;
  bool escape = false;
};

// The dialogs' titles.
inline constexpr std::string_view kKeepRecordingTitle = "Keep this recording?";
inline constexpr std::string_view kTrashConfirmTitle = "Move to Trash?";

// The open project's name, as the dialogs and notices show it.
std::string open_project_name(const EditorState& editor);

// Carries out the answer to "Keep this recording?" while it is pending and
// the editor shows (nothing otherwise; a pending question waits for an
// editor). Escape or Cancel only close it, so the next leave asks again.
// Keep saves the project and leaves the editor, as the leave or close that
// asked wanted. Move to Trash saves a project
// that needs it (when its folder still exists), shows a fresh start picker
// without saving anything more or changing the window, and moves the
// package to the Trash; no notice on success, on failure the error dialog
// reads "Could not move the recording to the Trash: <reason>". Either answer
// clears the editor's fresh-recording flag.
void ask_keep_recording(App& app, Frame& frame, const KeepRecordingAnswer& answer,
                        platform::Trash& trash = platform::system_trash());

// Carries out the answer to "Move to Trash?" while the editor shows and its
// trash request is set. Escape or Cancel clear the request. Confirming
// clears it, goes to the start picker (saving the project first when it
// needs it) and moves the package to the Trash: on success the picker's
// notice reads "Moved “<name>” to the Trash", on failure the error dialog
// "Could not move “<name>” to the Trash: <reason>".
void confirm_trash_open_project(App& app, Frame& frame, const TrashConfirmAnswer& answer,
                                platform::Trash& trash = platform::system_trash());

// The start picker's card action: one attempt to move `package` to the
// Trash, without a question. On success every entry naming it leaves the
// recent list (saved), the picker's thumbnails are dropped (to be built
// again) and its notice reads "Moved “<stem>” to the Trash"; on failure the
// recent list stays as it was and the error dialog reads
// "Could not move “<stem>” to the Trash: <reason>".
void trash_recent_project(App& app, Frame& frame, const std::filesystem::path& package,
                          platform::Trash& trash = platform::system_trash());

// The dialogs as the window host draws them: given the project's name, each
// shows its dialog for this frame and gives what was clicked.
using KeepRecordingDialog = std::function<KeepRecordingAnswer(App&, Frame&, std::string_view project_name)>;
using TrashConfirmDialog = std::function<TrashConfirmAnswer(App&, Frame&, std::string_view project_name)>;

// The frame's dialog step: shows "Keep this recording?" while it is pending
// on the editor, then "Move to Trash?" while the editor's request is set,
// and carries out their answers. `trash` must outlive the step.
FrameHooks::Step recording_dialogs_step(KeepRecordingDialog keep, TrashConfirmDialog confirm,
                                        platform::Trash& trash = platform::system_trash());

// The picker's card action as a frame step. `trash` must outlive it.
std::function<void(App&, Frame&, const std::filesystem::path&)> trash_recent_project_step(
    platform::Trash& trash = platform::system_trash());

}  // namespace kr::app
