#pragma once
// The one road by which the open project changes, with undo.
//
// A command records the undo step, changes the project, then brings the
// editor up to date:
//
//   push_undo_step(editor);
//   change editor.session.package.project ...
//   editor_after_edit(editor);
//
// or, the same in one call, `undoable_edit(editor, [&] { change ... })`. The
// step is recorded even when the change turns out to alter nothing; such a
// command still counts as an edit.
//
// A gesture that changes the project frame by frame (a drag, a slider)
// changes it in place and calls `note_in_place_edit` on every frame, then
// records the whole gesture as one undo step when it ends. A gesture that
// keeps its own snapshot hands it to `commit_project_edit` at its end; one
// that has none uses `begin_continuous_edit` and `end_continuous_edits`.
// Undo, redo and whatever replaces the whole project end the gestures in
// progress first (`end_continuous_edits`), so the step they take back is
// the gesture.
//
// All of it runs on the GUI thread and cannot fail.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "project/document/project.hpp"

namespace kr::app {

struct EditorState;

// The undo history never holds more snapshots than this.
inline constexpr std::size_t kUndoLimit = 100;

// The undo step: appends a copy of the project to the undo history and
// empties the redo history; beyond kUndoLimit snapshots the oldest is
// dropped.
void push_undo_step(EditorState& editor);

// After an edit: rebuilds what the session derives from the project
// (`session_refresh`), re-packs the audio lanes so that no two items of a
// lane overlap, sets the preview size from the new output size, sets `dirty`
// and `last_edit_at` (now), clears `rendered_preview_time`, moves the
// playhead back to the timeline's end when it lies beyond it (to 0 without
// segments) and hands the project to the audio player
// (`audio_sync_with_project`). A project that can no longer be shown (no
// scene left) keeps the session's previous derived data; that is logged and
// the rest still runs.
void editor_after_edit(EditorState& editor);

// One whole undoable edit: `push_undo_step`, `change()`, `editor_after_edit`.
template <class Change>
void undoable_edit(EditorState& editor, Change&& change) {
  push_undo_step(editor);
  change();
  editor_after_edit(editor);
}

// Ends a gesture that changed the project in place since `before` (the
// project when it began, taken over). When the project now is identical to
// `before` (`project::projects_identical`) nothing happens: no undo step, no
// refresh, `dirty` untouched. Otherwise `before` becomes one undo step (the
// redo history emptied, the oldest beyond kUndoLimit dropped) and
// `editor_after_edit` runs; the project stays as the gesture left it.
void commit_project_edit(EditorState& editor, project::Project before);

// Ends a drag that keeps its own snapshot: a drag record in `slot` (its
// project at press is `snapshot`) or the snapshot itself. Nothing when the
// slot is empty; else the slot empties and the snapshot goes to
// `commit_project_edit`.
void commit_drag(EditorState& editor, std::optional<project::Project>& slot);
template <class Drag>
void commit_drag(EditorState& editor, std::optional<Drag>& slot) {
  if (!slot) return;
  project::Project before = std::move(slot->snapshot);
  slot.reset();
  commit_project_edit(editor, std::move(before));
}

// Ends the three drags of `editor.timeline` now, in slot order, then a
// chapter's drag, each committed against its snapshot, and darkens the snap
// guide. `end_continuous_edits` calls it, so undo, redo and whole-project
// replacements first close the drag's step.
void end_timeline_gestures(EditorState& editor);

// The step of a gesture on each frame that it changed the project in place:
// clears `rendered_preview_time`, sets `dirty` and `last_edit_at` (now). No
// undo step and no refresh; the gesture's end commits it.
void note_in_place_edit(EditorState& editor);

// Starts a gesture without a snapshot of its own: keeps the project as it is
// now in `continuous_edit_before`, unless a gesture already keeps one (a
// gesture carried on keeps its start).
void begin_continuous_edit(EditorState& editor);

// Ends every gesture in progress: the snapshot in `continuous_edit_before`,
// if any, goes to `commit_project_edit`. Called before undo, redo and any
// replacement of the whole project, and by a gesture's own end. Gestures that
// keep their snapshots elsewhere in the editor's state end here too (the
// layer item drag, `layer_drag`, the timeline's drags,
// `end_timeline_gestures`, the canvas's mask, item and inline title edits
// (app/editor/canvas_edit_state.hpp), the chapter title edits,
// `chapter_title_snapshot`, and the layer item title edits,
// `pending_text_snapshot`).
void end_continuous_edits(EditorState& editor);

// Undo: after `end_continuous_edits`, the newest undo snapshot becomes the
// project, the project goes to the redo history, and `editor_after_edit`
// runs. With an empty undo history nothing changes (not even `dirty`).
void editor_undo(EditorState& editor);

// Redo: the same from the redo history back onto the undo history.
void editor_redo(EditorState& editor);

// The width in pixels of a preview `height` pixels high for an output of
// `output_width` x `output_height` (any unit): the width scaled to that
// height, rounded to the nearest integer, clamped to the range of 32 bits and
// made even by clearing its lowest bit. 0 when it is not a number.
std::uint32_t preview_width_for(double output_width, double output_height, double height = 1080);

// Sets `preview_width` (by `preview_width_for` from the session's output
// size) and `preview_height` (1080).
void set_preview_size(EditorState& editor);

}  // namespace kr::app
