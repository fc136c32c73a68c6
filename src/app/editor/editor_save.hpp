#pragma once
// Saving the open project back into its package.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kr::app {

struct EditorState;

// How a save reports: quietly (the automatic save after a pause in editing:
// no notice, no new package preview) or with feedback (a notice and a fresh
// package preview picture). Asked is the user's own save (Ctrl+S): with
// feedback, and it may write over another window's changes once the editor
// has said that there are some.
enum class SaveForm : std::uint8_t { Quiet, WithFeedback, Asked };

// The notice of a save into a package folder that is gone.
inline constexpr std::string_view kSaveFolderGone = "Save failed: the project folder no longer exists";
// What the editor says while a save is refused because the project file
// changed since this editor read or wrote it.
// "Not saved: another window changed this project since it opened here. Press
// Ctrl+S to save over its changes.", with this keyboard's save shortcut.
const std::string& save_changed_elsewhere();
// What it says while saves fail for lack of space.
inline constexpr std::string_view kSaveDiskFull =
    "Not saved: the disk is full. Your edits are kept and saved as soon as there is room.";

// The package's project file.
std::filesystem::path project_file(const EditorState& editor);

// Saves the open project into its package, on the GUI thread.
//  1. When the package folder is no longer a folder, nothing is written or
//     created: the notice kSaveFolderGone, both flags as they were.
//  2. Stores where the playhead is, as a source time (`timeline_source_time`;
//     0 without segments; null when not finite), under kPlaybackPositionKey
//     in the project's `data` map (an existing entry keeps its place). This
//     records no undo step and leaves `dirty` alone.
//  3. When the project file is there but not as this editor last read or
//     wrote it (`project_file_stamp`: another window saved the package),
//     nothing is written and `save_problem` becomes save_changed_elsewhere(); an Asked
//     save while that problem stands writes over the file (the user asked,
//     having been told).
//  4. `save_package`. On failure: `dirty` and `preview_stale` as they were,
//     so a later save tries again, and `save_failed_at` now; for lack of
//     space `save_problem` becomes kSaveDiskFull, otherwise the notice
//     "Save failed: " with the error's text.
//  5. On success `dirty`, `save_problem` and `save_failed_at` are cleared
//     and `project_file_stamp` is the file written. With feedback: the
//     package preview is rendered anew in the background, `preview_stale`
//     is cleared and the notice says "Saved". Quiet: `preview_stale` is set,
//     no notice.
// The undo history is left as it is.
void editor_save_project(EditorState& editor, SaveForm form);

}  // namespace kr::app
