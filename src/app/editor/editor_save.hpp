#pragma once
// Saving the open project back into its package.

#include <cstdint>
#include <string_view>

#include "app/editor/editor_state.hpp"

namespace kr::app {

// How a save reports: quietly (the automatic save after a pause in editing:
// no notice, no new package preview) or with feedback (a notice and a fresh
// package preview picture).
enum class SaveForm : std::uint8_t { Quiet, WithFeedback };

// The notice of a save into a package folder that is gone.
inline constexpr std::string_view kSaveFolderGone = "Save failed: the project folder no longer exists";

// Saves the open project into its package, on the GUI thread.
//  1. When the package folder is no longer a folder, nothing is written or
//     created: the notice kSaveFolderGone, both flags as they were.
//  2. Stores where the playhead is, as a source time (`timeline_source_time`;
//     0 without segments; null when not finite), under kPlaybackPositionKey
//     in the project's `data` map (an existing entry keeps its place). This
//     records no undo step and leaves `dirty` alone.
//  3. `save_package`. On failure: the notice "Save failed: " with the
//     error's text; `dirty` and `preview_stale` as they were, so a later
//     save tries again.
//  4. On success `dirty` is cleared. With feedback: the package preview is
//     rendered anew in the background, `preview_stale` is cleared and the
//     notice says "Saved". Quiet: `preview_stale` is set, no notice.
// The undo history is left as it is.
void editor_save_project(EditorState& editor, SaveForm form);

}  // namespace kr::app
