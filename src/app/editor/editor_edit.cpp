#include "app/editor/editor_edit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "audio/audio_decoders.hpp"
#include "core/log.hpp"
#include "engine/audio_lanes.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::editor"); }

constexpr double kPreviewHeight = 1080;

// Appends `snapshot` to the undo history as the newest step.
void record_undo_step(EditorState& editor, project::Project snapshot) {
  editor.undo_history.push_back(std::move(snapshot));
  editor.redo_history.clear();
  if (editor.undo_history.size() > kUndoLimit) editor.undo_history.erase(editor.undo_history.begin());
}

// Keeps the playhead on the timeline after the segments changed.
void clamp_playhead(EditorState& editor) {
  const double end = editor.timeline_end_ms();
  if (std::isnan(end)) return;
  editor.playhead_ms = std::min(editor.playhead_ms, end);
}

// Undo or redo: the newest snapshot of `from` becomes the project, which
// goes onto `to`.
void restore_snapshot(EditorState& editor, std::vector<project::Project>& from, std::vector<project::Project>& to) {
  end_continuous_edits(editor);
  if (from.empty()) return;
  to.push_back(std::exchange(editor.session.package.project, std::move(from.back())));
  from.pop_back();
  editor_after_edit(editor);
}

}  // namespace

void push_undo_step(EditorState& editor) { record_undo_step(editor, editor.session.package.project); }

void editor_after_edit(EditorState& editor) {
  if (auto refreshed = session::session_refresh(editor.session); !refreshed) {
    log()->warn("the edited project cannot be shown: {}", refreshed.error().chain());
  }
  engine::normalize_lanes(editor.session.package.project, editor.session.segments);
  set_preview_size(editor);
  note_unsaved_edit(editor);
  editor.rendered_preview_time.reset();
  clamp_playhead(editor);
  audio::audio_sync_with_project(editor.audio, editor.session);
}

void commit_project_edit(EditorState& editor, project::Project before) {
  if (project::projects_identical(before, editor.session.package.project)) return;
  record_undo_step(editor, std::move(before));
  editor_after_edit(editor);
}

void note_in_place_edit(EditorState& editor) {
  editor.rendered_preview_time.reset();
  note_unsaved_edit(editor);
}

void begin_continuous_edit(EditorState& editor) {
  if (!editor.continuous_edit_before) editor.continuous_edit_before = editor.session.package.project;
}

void commit_drag(EditorState& editor, std::optional<project::Project>& slot) {
  if (!slot) return;
  project::Project before = std::move(*slot);
  slot.reset();
  commit_project_edit(editor, std::move(before));
}

void end_timeline_gestures(EditorState& editor) {
  TimelineState& state = editor.timeline;
  commit_drag(editor, state.range_drag);
  commit_drag(editor, state.audio_clip_drag);
  commit_drag(editor, state.lane_item_drag);
  commit_drag(editor, state.chapter_drag_snapshot);
  state.snap_guide.active = false;
}

void end_continuous_edits(EditorState& editor) {
  commit_drag(editor, editor.layer_drag);
  end_timeline_gestures(editor);
  // The canvas's drags and the title rewritten in place.
  if (editor.mask_drag) {
    project::Project before = std::move(editor.mask_drag->before);
    editor.mask_drag.reset();
    commit_project_edit(editor, std::move(before));
  }
  if (editor.canvas_item_drag) {
    project::Project before = std::move(editor.canvas_item_drag->before);
    editor.canvas_item_drag.reset();
    commit_project_edit(editor, std::move(before));
  }
  editor.inline_title.reset();
  if (editor.inline_title_before) {
    project::Project before = std::move(*editor.inline_title_before);
    editor.inline_title_before.reset();
    commit_project_edit(editor, std::move(before));
  }
  // A slider gesture took its undo step at its start; its later writes
  // belong to a new step.
  editor.slider_gesture.reset();
  if (editor.chapter_title_snapshot) {
    project::Project before = std::move(*editor.chapter_title_snapshot);
    editor.chapter_title_snapshot.reset();
    commit_project_edit(editor, std::move(before));
  }
  if (editor.pending_text_snapshot) {
    project::Project before = std::move(editor.pending_text_snapshot->before);
    editor.pending_text_snapshot.reset();
    commit_project_edit(editor, std::move(before));
  }
  if (!editor.continuous_edit_before) return;
  project::Project before = std::move(*editor.continuous_edit_before);
  editor.continuous_edit_before.reset();
  commit_project_edit(editor, std::move(before));
}

void editor_undo(EditorState& editor) { restore_snapshot(editor, editor.undo_history, editor.redo_history); }

void editor_redo(EditorState& editor) { restore_snapshot(editor, editor.redo_history, editor.undo_history); }

std::uint32_t preview_width_for(double output_width, double output_height, double height) {
  const double width = std::round(output_width * height / output_height);
  if (std::isnan(width)) return 0;
  constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
  const auto clamped = static_cast<std::uint32_t>(std::clamp(width, 0.0, kMax));
  return clamped & ~std::uint32_t{1};
}

void set_preview_size(EditorState& editor) {
  const project::Rect& canvas = editor.session.output_layout.layout.canvas;
  editor.preview_width = preview_width_for(canvas.width, canvas.height);
  editor.preview_height = static_cast<std::uint32_t>(kPreviewHeight);
}

}  // namespace kr::app
