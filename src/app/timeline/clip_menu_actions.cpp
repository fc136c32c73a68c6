#include "app/timeline/clip_menu_actions.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "audio/audio_player.hpp"
#include "core/number_text.hpp"
#include "engine/audio_lanes.hpp"
#include "engine/slice_edit.hpp"
#include "engine/timeline.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/layers/layer_items.hpp"
#include "app/timeline/gestures.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {

constexpr std::string_view kDetachHover =
    "Move the audio to its own track to split, move, trim or speed it up separately";
constexpr std::string_view kResetTrimHover = "Extend the clip back to the neighbouring clips / recording bounds";

std::vector<project::Slice>& live_slices(EditorState& editor) {
  return editor.session.package.project.scenes.front().slices;
}

const std::vector<project::Slice>* slices_of(const EditorState& editor) {
  const auto& scenes = editor.session.package.project.scenes;
  return scenes.empty() ? nullptr : &scenes.front().slices;
}

bool is_recording_clip(const project::Slice& slice) { return !slice.krCard.has_value(); }


bool merge_enabled(const std::vector<project::Slice>& slices, std::size_t i) {
  if (i + 1 >= slices.size() || !is_recording_clip(slices[i + 1])) return false;
  return std::abs(slices[i].sourceEndMs - slices[i + 1].sourceStartMs) < 1;
}

ClipMenuRow button(std::string label, ClipMenuAction action, bool enabled = true, std::string_view hover = {}) {
  return {TimelineMenuRowKind::Button, std::move(label), action, enabled, hover};
}

ClipMenuRow row_of(TimelineMenuRowKind kind, std::string label = {}) { return {kind, std::move(label)}; }

std::vector<ClipMenuRow> card_rows() {
  return {row_of(TimelineMenuRowKind::Transition), row_of(TimelineMenuRowKind::Separator),
          button("Delete title card", ClipMenuAction::DeleteCard)};
}

std::vector<ClipMenuRow> recording_rows(const EditorState& editor, const std::vector<project::Slice>& slices,
                                        std::size_t i) {
  const project::Slice& slice = slices[i];
  std::vector<ClipMenuRow> rows{button("Add title card before", ClipMenuAction::AddCardBefore),
                                button("Add title card after", ClipMenuAction::AddCardAfter),
                                row_of(TimelineMenuRowKind::Separator)};
  if (!recorded_audio_tracks(editor).empty()) {
    if (project::read_scene_audio_clips(editor.session.package.project.scenes.front())) {
      rows.push_back(button("Relink audio to video", ClipMenuAction::RelinkAudio));
    } else {
      rows.push_back(button("Detach audio", ClipMenuAction::DetachAudio, true, kDetachHover));
    }
    rows.push_back(row_of(TimelineMenuRowKind::Separator));
  }
  rows.push_back(button("Split here", ClipMenuAction::SplitHere));
  rows.push_back(row_of(TimelineMenuRowKind::Transition));
  const auto recordings = std::count_if(slices.begin(), slices.end(), is_recording_clip);
  rows.push_back(button("Delete", ClipMenuAction::Delete, recordings >= 2));
  rows.push_back(row_of(TimelineMenuRowKind::Speed, "Speed (" + core::format_times(clip_speed(slice)) + ")"));
  rows.push_back({TimelineMenuRowKind::Check, "Hide cursor", ClipMenuAction::HideCursor, true, {}, slice.hideCursor});
  rows.push_back({TimelineMenuRowKind::Check, "Disable smooth cursor", ClipMenuAction::SmoothCursor, true, {},
                  slice.disableSmoothMouseMovement});
  rows.push_back(row_of(TimelineMenuRowKind::Separator));
  rows.push_back(button("Merge with next", ClipMenuAction::MergeWithNext, merge_enabled(slices, i)));
  const auto [lower, upper] = clip_reset_range(editor, i);
  const bool trimmed = std::abs(slice.sourceStartMs - lower) > 0.5 || std::abs(slice.sourceEndMs - upper) > 0.5;
  rows.push_back(button("Reset trim", ClipMenuAction::ResetTrim, trimmed, kResetTrimHover));
  return rows;
}

// One undo step that replaces the slice list with `edit(slices)`.
template <class Edit>
void edit_slices(EditorState& editor, Edit&& edit) {
  undoable_edit(editor, [&] { live_slices(editor) = edit(live_slices(editor)); });
}

}  // namespace

std::vector<project::AudioTrackKind> recorded_audio_tracks(const EditorState& editor) {
  return audio::requested_track_kinds(audio::audio_project_view(editor.session));
}

void detach_recorded_audio(EditorState& editor, const std::vector<project::AudioTrackKind>& tracks,
                           std::string notice) {
  project::Scene& scene = editor.session.package.project.scenes.front();
  std::vector<project::AudioClip> clips = project::audio_clips_from_slices(scene, tracks);
  undoable_edit(editor, [&] { project::write_scene_audio_clips(scene, std::move(clips)); });
  show_notice(editor, std::move(notice));
}

void relink_recorded_audio(EditorState& editor) {
  editor.selected_audio_clip.reset();
  undoable_edit(editor,
                [&] { project::write_scene_audio_clips(editor.session.package.project.scenes.front(), std::nullopt); });
}

std::vector<ClipMenuRow> clip_menu_rows(const EditorState& editor, std::size_t slice_index) {
  const std::vector<project::Slice>* slices = slices_of(editor);
  if (slices == nullptr || slice_index >= slices->size()) return {};
  if (!is_recording_clip((*slices)[slice_index])) return card_rows();
  return recording_rows(editor, *slices, slice_index);
}

bool run_clip_menu_action(EditorState& editor, std::size_t slice_index, double menu_time_ms, ClipMenuAction action) {
  const std::vector<project::Slice>* slices = slices_of(editor);
  if (slices == nullptr || slice_index >= slices->size()) return true;
  const std::size_t i = slice_index;
  switch (action) {
    case ClipMenuAction::None:
      return false;
    case ClipMenuAction::AddCardBefore:
      add_title_card(editor, i);
      return true;
    case ClipMenuAction::AddCardAfter:
      add_title_card(editor, i + 1);
      return true;
    case ClipMenuAction::DetachAudio:
      detach_recorded_audio(editor, recorded_audio_tracks(editor), "Audio detached: edit it on its own track");
      return true;
    case ClipMenuAction::RelinkAudio:
      relink_recorded_audio(editor);
      return true;
    case ClipMenuAction::SplitHere:
      split_recording_at(editor, menu_time_ms);
      return false;
    case ClipMenuAction::Delete:
      delete_cut(editor, i);
      // The menu stays, drawn again for the clip now at this index (it
      // closes when none is).
      return false;
    case ClipMenuAction::HideCursor:
      undoable_edit(editor, [&] { live_slices(editor)[i].hideCursor = !live_slices(editor)[i].hideCursor; });
      return false;
    case ClipMenuAction::SmoothCursor:
      undoable_edit(editor, [&] {
        project::Slice& slice = live_slices(editor)[i];
        slice.disableSmoothMouseMovement = !slice.disableSmoothMouseMovement;
      });
      return false;
    case ClipMenuAction::MergeWithNext:
      edit_slices(editor, [&](const auto& list) { return engine::join_slices(list, i); });
      show_notice(editor, "Merged clips");
      return false;
    case ClipMenuAction::ResetTrim: {
      const std::pair<double, double> range = clip_reset_range(editor, i);
      edit_slices(editor,
                  [&](const auto& list) { return engine::set_slice_source_range(list, i, range.first, range.second); });
      show_notice(editor, "Trim reset");
      return false;
    }
    case ClipMenuAction::DeleteCard:
      editor_remove_title_card(editor, i);
      return true;
  }
  return false;
}

std::pair<double, double> clip_reset_range(const EditorState& editor, std::size_t slice_index) {
  return clip_bounds(*slices_of(editor), slice_index, editor.session.sources.duration_ms);
}

double clip_speed(const project::Slice& slice) { return 1 / slice.timeScale; }

bool clip_speed_ticked(double current, double speed) { return std::abs(current - speed) < 0.000001; }

void set_recording_clip_speed(EditorState& editor, std::size_t slice_index, double speed) {
  const std::vector<project::Slice>* slices = slices_of(editor);
  if (slices == nullptr || slice_index >= slices->size()) return;
  if (clip_speed_ticked(clip_speed((*slices)[slice_index]), speed)) return;
  const std::optional<double> moment = engine::timeline_source_time(editor.session.segments, editor.playhead_ms);
  edit_slices(editor, [&](const auto& list) { return engine::set_slice_speed(list, slice_index, speed); });
  if (!moment) return;
  const std::optional<double> shown = engine::timeline_output_time(editor.session.segments, *moment);
  if (!shown) return;
  editor.playhead_ms = std::clamp(*shown, 0.0, editor.timeline_end_ms());
  audio::player_seek(editor.audio, editor.playhead_ms,
                     editor.playing ? std::optional<bool>(true) : std::optional<bool>());
}

bool lane_item_can_move_up(const EditorState& editor, std::string_view key) {
  for (const engine::LaneItem& item : engine::lane_items(editor.session.package.project, editor.session.segments)) {
    if (item.id == key) return item.layer != 0;
  }
  return false;
}

}  // namespace kr::app
