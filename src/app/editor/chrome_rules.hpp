#pragma once
// The rules behind the editor's chrome (the top bar, the transport row and
// the header's rename) that need no drawing: when the notice line shows,
// which update badge the top bar offers and what its restart does, the
// transport's time text and buttons, and renaming the open project's
// package folder. GUI thread only.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "update/update_presentation.hpp"
#include "update/update_state.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

// ---- The top bar ----

// How long the notice line shows a notice.
inline constexpr std::chrono::seconds kNoticeShownFor{4};

// True while `notice` is younger than kNoticeShownFor in whole seconds
// (3.9 s shows, 4.0 s does not), and also when `now` reads earlier than the
// notice's instant (a clock that went back). An older notice stays in the
// state; it is only not drawn.
bool notice_showing(const Notice& notice, EditorClock::time_point now);

// The badge the top bar draws for `state` (`update::top_bar_update_badge`),
// except the restart badge, which stays hidden while an export runs (the
// restart would end the export's worker with the program).
std::optional<update::UpdateBadge> editor_update_badge(const EditorState& editor, const update::UpdateState& state);

// The restart badge's click. When the project needs saving and its package
// folder still exists, it is saved with feedback first; a save that fails
// leaves its "Save failed: …" notice and starts no install (quitting would
// lose the edits). Otherwise `install` runs (`update::install_update_and_restart`).
// True when `install` ran.
bool restart_for_update(EditorState& editor, const std::function<void()>& install);

// ---- The transport row ----

// The timeline zoom slider's bounds (points per second).
inline constexpr float kTimelineZoomMin = 5;
inline constexpr float kTimelineZoomMax = 400;

// A time as the transport shows it: minutes (never folded into hours), a
// colon, seconds with two decimals filled to five characters; negative
// times read 0:00.00. 3,725,500 ms reads "62:05.50".
std::string transport_time_text(double ms);

// Whether the transport's delete button acts: a zoom, mask, audio clip,
// voice-over take or music clip is selected; or, with none of those, a cut
// while the first scene has at least two slices. A chapter or a layer item
// alone does not (the Delete key reaches those).
bool delete_button_acts(const EditorState& editor);

// Moves the playhead to `ms` (the transport's jumps to the start and the
// end) and the audio player's position with it, its clock anchor cleared.
void jump_playhead_to(EditorState& editor, double ms);

// ---- Renaming the project ----

inline constexpr std::string_view kRenameTargetExists = "A project with that name already exists";
inline constexpr std::string_view kRenameWhileJobRuns = "Finish the running task before renaming the project";

// The rename field's width for a text `text_width` points wide: the text
// and 24 points, between 160 and 420.
float rename_field_width(float text_width);

// True while a job runs that writes into the package folder and holds its
// path: an export, a share upload, a transcription, a narration, a
// voice enhancement or an agent run.
bool package_job_running(const EditorState& editor);

// Commits the name typed into the rename field:
//  1. `typed` trimmed and sanitised (`session::sanitize_project_name`, never
//     empty). Equal to the project's name: nothing happens.
//  2. While `package_job_running`: the notice kRenameWhileJobRuns, nothing
//     else changes.
//  3. The new folder is "<name>.kestrova" beside the old one. The folder is
//     renamed without ever replacing anything (`core::rename_no_replace`, so
//     a folder made there after any check survives): taken, the notice
//     kRenameTargetExists; failed, "Rename failed: " and the system's text;
//     either way nothing else changes.
//  4. Renamed: the session is pointed at the new folder
//     (`session::session_relocate`), the project takes the new name, the
//     editor is brought up to date (`editor_after_edit`: the player and the
//     preview read the new folder; no undo step), the project is saved with
//     feedback, and `renamed_package` is the new folder (the
//     shell records it first among the recent projects). When relocating
//     failed, "Renamed, but reopening failed: " and its text is the last
//     notice.
void commit_project_rename(EditorState& editor, std::string_view typed);

}  // namespace kr::app
