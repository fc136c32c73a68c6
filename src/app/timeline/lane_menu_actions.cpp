#include "app/timeline/lane_menu_actions.hpp"

#include <cmath>
#include <utility>

#include "audio/audio_decoders.hpp"
#include "engine/audio_lanes.hpp"
#include "engine/timeline.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/chapters/chapter_commands.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/timeline/clip_menu_actions.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {

constexpr std::string_view kSplitHover = "S";
constexpr std::string_view kFadeNote = "Edges that touch another music clip do not fade.";

LaneMenuRow button(std::string label, LaneMenuAction action, bool enabled = true, std::string_view hover = {}) {
  return {TimelineMenuRowKind::Button, std::move(label), action, enabled, hover};
}
LaneMenuRow row_of(TimelineMenuRowKind kind, std::string label = {}) { return {kind, std::move(label)}; }
LaneMenuRow lane_moves_row(bool can_move_up) {
  LaneMenuRow row = row_of(TimelineMenuRowKind::LaneMoves);
  row.enabled = can_move_up;
  return row;
}

// "Split at playhead", enabled (with its shortcut as hover) while the
// playhead lies in [start, end).
LaneMenuRow split_at_playhead_row(double playhead, std::optional<std::pair<double, double>> span) {
  const bool inside = span && span->first <= playhead && playhead < span->second;
  return button("Split at playhead", LaneMenuAction::SplitAtPlayhead, inside, inside ? kSplitHover : "");
}

// Every take of the first scene with the id `id`, changed by `change`.
template <class Change>
void edit_voice_over(EditorState& editor, std::string_view id, Change&& change) {
  undoable_edit(editor, [&] {
    for (project::VoiceOver& take : first_scene(editor)->voiceOvers) {
      if (take.id == id) change(take);
    }
  });
}

// The music's settings changed in one step, then its sound decoded anew.
// Deletes through the selection with `select` having made the item the
// selection. A chapter still selected would go first, so it is let go as
// the panel's end-of-frame tidy lets it go after the right click.
template <class Select>
void delete_selected_item(EditorState& editor, Select&& select) {
  select();
  editor.selected_chapter.reset();
  delete_selection(editor);
}

template <class Change>
void edit_music_settings(EditorState& editor, Change&& change) {
  undoable_edit(editor, [&] { change(editor.session.package.project.config.audio); });
  audio::audio_decode_clips(editor.audio, editor.session);
}

}  // namespace

std::string voice_over_lane_key(std::string_view id) {
  return std::string(engine::kVoiceOverItemPrefix) + std::string(id);
}
std::string music_lane_key(std::string_view id) { return std::string(engine::kMusicItemPrefix) + std::string(id); }

void rename_chapter_in_sidebar(EditorState& editor, std::string_view id) {
  clear_item_selection(editor);
  editor.selected_chapter = std::string(id);
  editor.sidebar_section = SidebarSection::Chapters;
  editor.sidebar_open = true;
}

void add_chapter_here(EditorState& editor, double output_ms) {
  add_chapter_at_time(editor, output_ms);
  clear_item_selection(editor);
}

std::optional<project::VoiceOver> find_voice_over(const EditorState& editor, std::string_view id) {
  if (!first_scene(editor)) return std::nullopt;
  for (const project::VoiceOver& take : editor.session.package.project.scenes.front().voiceOvers) {
    if (take.id == id) return take;
  }
  return std::nullopt;
}

std::vector<LaneMenuRow> voice_over_menu_rows(const EditorState& editor, std::string_view id) {
  const std::optional<project::VoiceOver> take = find_voice_over(editor, id);
  if (!take) return {};
  std::optional<std::pair<double, double>> span;
  for (const engine::VoiceOverPlacement& placement :
       engine::voice_over_placements(editor.session.package.project.scenes.front(), editor.session.segments)) {
    if (placement.id == id) span = {placement.output_start_ms, placement.output_end_ms};
  }
  // A take's lane is its stored one (a take without a placement has no
  // lane item and cannot move).
  const bool up = span && take->krLayer != 0;
  return {
      button("Split here", LaneMenuAction::SplitHere),
      split_at_playhead_row(editor.playhead_ms, span),
      lane_moves_row(up),
      row_of(TimelineMenuRowKind::Separator),
      button(take->isDisabled ? "Unmute voice-over" : "Mute voice-over", LaneMenuAction::ToggleMute),
      row_of(TimelineMenuRowKind::Volume, "Volume"),
      button("Move to playhead", LaneMenuAction::MoveToPlayhead),
      row_of(TimelineMenuRowKind::Separator),
      button("Delete voice-over", LaneMenuAction::Delete),
  };
}

void run_voice_over_menu_action(EditorState& editor, std::string_view id, double menu_time_ms,
                                LaneMenuAction action) {
  if (!first_scene(editor)) return;
  switch (action) {
    case LaneMenuAction::SplitHere:
      split_voice_over_at_playhead(editor, id, menu_time_ms);
      break;
    case LaneMenuAction::SplitAtPlayhead:
      split_voice_over_at_playhead(editor, id, editor.playhead_ms);
      break;
    case LaneMenuAction::ToggleMute:
      if (find_voice_over(editor, id)) edit_voice_over(editor, id, [](project::VoiceOver& t) { t.isDisabled = !t.isDisabled; });
      break;
    case LaneMenuAction::MoveToPlayhead: {
      if (!find_voice_over(editor, id)) break;
      const double source = engine::timeline_source_time(editor.session.segments, editor.playhead_ms).value_or(0);
      edit_voice_over(editor, id, [&](project::VoiceOver& t) { t.sourceStartMs = source; });
      break;
    }
    case LaneMenuAction::Delete:
      if (!find_voice_over(editor, id)) break;
      delete_selected_item(editor, [&] { select_voice_over(editor, std::string(id)); });
      break;
    default:
      break;
  }
}

bool menu_value_ticked(double value, double choice) { return std::abs(value - choice) < 0.000001; }

void set_voice_over_volume(EditorState& editor, std::string_view id, double volume) {
  if (!first_scene(editor)) return;
  edit_voice_over(editor, id, [&](project::VoiceOver& t) {
    t.volume = volume;
    t.isDisabled = false;
  });
}

std::optional<project::MusicClip> find_music_clip(const EditorState& editor, std::string_view id) {
  if (!first_scene(editor)) return std::nullopt;
  for (project::MusicClip& clip :
       engine::project_music_clips(editor.session.package.project, editor.session.segments)) {
    if (clip.id == id) return std::move(clip);
  }
  return std::nullopt;
}

std::vector<LaneMenuRow> music_menu_rows(const EditorState& editor, std::string_view id) {
  const std::optional<project::MusicClip> clip = find_music_clip(editor, id);
  std::optional<std::pair<double, double>> span;
  if (clip) span = {clip->outputStartMs, clip->outputStartMs + clip->durationMs};
  // Stored music keeps its lane; the clip of music never split takes the
  // lowest free one, which only the lane list tells.
  const bool stored = project::read_scene_music_clips(editor.session.package.project.scenes.front()).has_value();
  const bool up = stored ? clip && clip->layer != 0 : lane_item_can_move_up(editor, music_lane_key(id));
  std::vector<LaneMenuRow> rows{
      button("Split here", LaneMenuAction::SplitHere),
      split_at_playhead_row(editor.playhead_ms, span),
      lane_moves_row(up),
      row_of(TimelineMenuRowKind::Separator),
  };
  if (clip) {
    rows.push_back(row_of(TimelineMenuRowKind::FadeIn, "Fade in"));
    rows.push_back(row_of(TimelineMenuRowKind::FadeOut, "Fade out"));
    // Made in place: GCC 12 reports this row moved in as copied out of
    // bounds (a false -Warray-bounds report).
    LaneMenuRow& note = rows.emplace_back();
    note.kind = TimelineMenuRowKind::Note;
    note.label = kFadeNote;
    rows.push_back(row_of(TimelineMenuRowKind::Separator));
  }
  const bool muted = editor.session.package.project.config.audio.muteBackgroundAudio;
  rows.push_back(button(muted ? "Unmute music" : "Mute music", LaneMenuAction::ToggleMute));
  rows.push_back(row_of(TimelineMenuRowKind::Volume, "Volume"));
  rows.push_back(row_of(TimelineMenuRowKind::Separator));
  rows.push_back(button("Delete this part", LaneMenuAction::Delete));
  rows.push_back(button("Remove music", LaneMenuAction::RemoveMusic));
  return rows;
}

void run_music_menu_action(EditorState& editor, std::string_view id, double menu_time_ms, LaneMenuAction action) {
  if (!first_scene(editor)) return;
  switch (action) {
    case LaneMenuAction::SplitHere:
      split_music_at_playhead(editor, id, menu_time_ms);
      break;
    case LaneMenuAction::SplitAtPlayhead:
      split_music_at_playhead(editor, id, editor.playhead_ms);
      break;
    case LaneMenuAction::ToggleMute:
      edit_music_settings(editor, [](project::AudioConfig& a) { a.muteBackgroundAudio = !a.muteBackgroundAudio; });
      break;
    case LaneMenuAction::Delete:
      delete_selected_item(editor, [&] { select_music_clip(editor, std::string(id)); });
      break;
    case LaneMenuAction::RemoveMusic:
      remove_background_music(editor);
      break;
    default:
      break;
  }
}

void set_music_volume(EditorState& editor, double volume) {
  if (!first_scene(editor)) return;
  edit_music_settings(editor, [&](project::AudioConfig& a) {
    a.backgroundAudioVolume = volume;
    a.muteBackgroundAudio = false;
  });
}

bool fade_ticked(double fade_ms, double choice_ms) { return std::abs(fade_ms - choice_ms) < 1; }

void set_music_fade(EditorState& editor, std::string_view id, FadeEdge edge, double ms) {
  if (!first_scene(editor)) return;
  std::vector<project::MusicClip> clips =
      engine::project_music_clips(editor.session.package.project, editor.session.segments);
  bool found = false;
  for (project::MusicClip& clip : clips) {
    if (clip.id != id) continue;
    (edge == FadeEdge::In ? clip.fadeInMs : clip.fadeOutMs) = ms;
    found = true;
    break;
  }
  if (!found) return;
  undoable_edit(editor, [&] { project::write_scene_music_clips(*first_scene(editor), std::move(clips)); });
}

}  // namespace kr::app
