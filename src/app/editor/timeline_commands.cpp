#include "app/editor/timeline_commands.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_decoders.hpp"
#include "core/number_text.hpp"
#include "engine/audio_lanes.hpp"
#include "engine/slice_edit.hpp"
#include "engine/title_cards.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/editing/music_clips.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/undoable_edits.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {


// Reads a selection field and leaves it empty.
std::vector<project::MusicClip> music_clips(const EditorState& editor) {
  return engine::project_music_clips(editor.session.package.project, editor.session.segments);
}

bool voice_over_under_playhead(EditorState& editor, const std::string& id, double t) {
  for (const engine::VoiceOverPlacement& p : engine::voice_over_placements(*first_scene(editor), editor.session.segments)) {
    if (p.id == id) return p.output_start_ms <= t && t < p.output_end_ms;
  }
  return false;
}

bool music_clip_under_playhead(const EditorState& editor, const std::string& id, double t) {
  for (const project::MusicClip& clip : music_clips(editor)) {
    if (clip.id == id) return clip.outputStartMs <= t && t < clip.outputStartMs + clip.durationMs;
  }
  return false;
}

bool audio_clip_under_playhead(EditorState& editor, const std::string& id, double t) {
  const auto clips = project::read_scene_audio_clips(*first_scene(editor));
  if (!clips) return false;
  for (const project::AudioClip& clip : *clips) {
    if (clip.id == id) return clip.outputStartMs <= t && t < project::audio_clip_output_end(clip);
  }
  return false;
}

}  // namespace

void split_recording_at(EditorState& editor, double t) {
  const engine::SegmentList& segments = editor.session.segments;
  const std::optional<std::size_t> under = engine::segment_index_at(segments, t);
  if (!under || segments[*under].held) {
    show_notice(editor, "Move the playhead onto the recording to split it");
    return;
  }
  std::vector<project::Slice> split = engine::split_slices_at(first_scene(editor)->slices, t);
  if (split.size() == first_scene(editor)->slices.size()) {
    show_notice(editor, "Too close to the clip edge to split");
    return;
  }
  undoable_edit(editor, [&] { first_scene(editor)->slices = std::move(split); });
  show_notice(editor, "Split");
}

void split_at_playhead(EditorState& editor) {
  if (!first_scene(editor)) return;
  const double t = editor.playhead_ms;
  if (editor.selected_voice_over && voice_over_under_playhead(editor, *editor.selected_voice_over, t)) {
    split_voice_over_at_playhead(editor, std::string(*editor.selected_voice_over), t);
  } else if (editor.selected_music_clip && music_clip_under_playhead(editor, *editor.selected_music_clip, t)) {
    split_music_at_playhead(editor, std::string(*editor.selected_music_clip), t);
  } else if (editor.selected_audio_clip && audio_clip_under_playhead(editor, *editor.selected_audio_clip, t)) {
    split_audio_clip_at_playhead(editor, std::string(*editor.selected_audio_clip), t, false);
  } else {
    split_recording_at(editor, t);
  }
}

void split_voice_over_at_playhead(EditorState& editor, std::string_view id, double t) {
  if (!first_scene(editor)) return;
  // The split changes only the takes, so it is tried on a copy of them
  // alone: a refused split then leaves no trace, and the hour's slices and
  // lanes are not copied a second time beside the undo step.
  project::Scene takes;
  takes.voiceOvers = first_scene(editor)->voiceOvers;
  const std::optional<std::string> right = engine::split_voice_over(takes, editor.session.segments, id, t);
  if (!right) {
    show_notice(editor, "Move the playhead inside the voice-over to split it");
    return;
  }
  undoable_edit(editor, [&] { first_scene(editor)->voiceOvers = std::move(takes.voiceOvers); });
  select_voice_over(editor, *right);
  show_notice(editor, "Split voice-over");
}

void split_music_at_playhead(EditorState& editor, std::string_view id, double t) {
  if (!first_scene(editor)) return;
  std::vector<project::MusicClip> clips = music_clips(editor);
  const auto found = std::find_if(clips.begin(), clips.end(), [&](const project::MusicClip& c) { return c.id == id; });
  if (found == clips.end()) return;
  std::optional<project::MusicClip> right = project::split_music_clip(*found, t);
  if (!right) {
    show_notice(editor, "Move the playhead inside the music clip to split it");
    return;
  }
  std::string right_id = right->id;
  clips.insert(found + 1, std::move(*right));
  undoable_edit(editor, [&] { project::write_scene_music_clips(*first_scene(editor), std::move(clips)); });
  select_music_clip(editor, std::move(right_id));
  show_notice(editor, "Split music");
}

void split_audio_clip_at_playhead(EditorState& editor, std::string_view id, double t, bool to_new_layer) {
  if (!first_scene(editor)) return;
  bool split = false;
  undoable_edit(editor, [&] {
    project::Scene& scene = *first_scene(editor);
    auto clips = project::read_scene_audio_clips(scene);
    if (!clips) return;
    split = project::split_audio_clip(*clips, id, t, to_new_layer).has_value();
    project::write_scene_audio_clips(scene, std::move(clips));
  });
  if (!split) {
    show_notice(editor, "Too close to the clip edge to split");
  } else {
    show_notice(editor, to_new_layer ? "Split audio — right part moved to the layer below" : "Split audio");
  }
}

void delete_selection(EditorState& editor) {
  if (!first_scene(editor)) return;
  if (editor.selected_chapter) {
    remove_chapter(editor, std::string(*editor.selected_chapter));
    show_notice(editor, "Removed chapter");
  } else if (editor.selected_music_clip) {
    delete_music_clip(editor, std::string(*editor.selected_music_clip));
  } else if (editor.selected_voice_over) {
    delete_voice_over(editor, std::string(*editor.selected_voice_over));
  } else if (editor.selected_audio_clip) {
    delete_audio_clip(editor, std::string(*editor.selected_audio_clip));
  } else if (editor.selected_zoom) {
    delete_zoom(editor, std::string(*editor.selected_zoom));
  } else if (editor.selected_mask) {
    delete_mask(editor, std::string(*editor.selected_mask));
  } else if (editor.selected_layer_item) {
    remove_layer_item(editor, std::string(*editor.selected_layer_item));
  } else if (editor.selected_cut) {
    delete_cut(editor, *editor.selected_cut);
  }
}

void delete_music_clip(EditorState& editor, std::string_view id) {
  editor.selected_music_clip.reset();
  std::vector<project::MusicClip> clips = music_clips(editor);
  std::erase_if(clips, [&](const project::MusicClip& c) { return c.id == id; });
  if (clips.empty()) {
    remove_background_music(editor);
    show_notice(editor, "Removed background music");
    return;
  }
  undoable_edit(editor, [&] { project::write_scene_music_clips(*first_scene(editor), std::move(clips)); });
  show_notice(editor, "Removed music clip");
}

void delete_audio_clip(EditorState& editor, std::string_view id) {
  editor.selected_audio_clip.reset();
  undoable_edit(editor, [&] {
    project::Scene& scene = *first_scene(editor);
    auto clips = project::read_scene_audio_clips(scene);
    if (!clips) return;
    std::erase_if(*clips, [&](const project::AudioClip& c) { return c.id == id; });
    project::compact_audio_clip_layers(*clips);
    project::write_scene_audio_clips(scene, std::move(clips));
  });
  show_notice(editor, "Removed audio clip");
}

void delete_cut(EditorState& editor, std::size_t index) {
  editor.selected_cut.reset();
  const std::vector<project::Slice>& slices = first_scene(editor)->slices;
  if (index >= slices.size()) return;
  if (slices[index].krCard) {
    editor_remove_title_card(editor, index);
    return;
  }
  const auto pieces = std::count_if(slices.begin(), slices.end(), [](const project::Slice& s) { return !s.krCard; });
  if (pieces < 2) return;
  delete_clip_at(editor, index);
  show_notice(editor, "Deleted clip");
}

void delete_voice_over(EditorState& editor, std::string_view id) {
  editor.selected_voice_over.reset();
  undoable_edit(editor, [&] {
    std::erase_if(first_scene(editor)->voiceOvers, [&](const project::VoiceOver& v) { return v.id == id; });
  });
  show_notice(editor, "Removed voice-over");
}

void delete_zoom(EditorState& editor, std::string_view id) {
  editor.selected_zoom.reset();
  remove_zoom_by_id(editor, id);
  show_notice(editor, "Removed zoom");
}

void delete_mask(EditorState& editor, std::string_view id) {
  editor.selected_mask.reset();
  remove_mask_by_id(editor, id);
  show_notice(editor, "Removed mask");
}

void remove_chapter(EditorState& editor, std::string_view id) {
  if (editor.selected_chapter == id) editor.selected_chapter.reset();
  undoable_edit(editor, [&] {
    std::vector<project::Chapter> chapters = project::read_scene_chapters(*first_scene(editor));
    std::erase_if(chapters, [&](const project::Chapter& chapter) { return chapter.id == id; });
    project::write_scene_chapters(*first_scene(editor), std::move(chapters));
  });
}

void remove_layer_item(EditorState& editor, std::string_view id) {
  project::Scene* scene = first_scene(editor);
  if (scene == nullptr) return;
  const std::string removed(id);
  editor.selected_layer_item.reset();
  push_undo_step(editor);
  std::vector<project::Track> tracks = project::read_scene_tracks(*scene);
  project::tracks_remove_clip(tracks, removed);
  project::write_scene_tracks(*scene, std::move(tracks));
  editor_after_edit(editor);
  show_notice(editor, "Removed");
}

void editor_remove_title_card(EditorState& editor, std::size_t index) {
  project::Scene* scene = first_scene(editor);
  const engine::SegmentList& segments = editor.session.segments;
  if (scene == nullptr || index >= segments.size() || !segments[index].held) return;
  editor.selected_cut.reset();
  push_undo_step(editor);
  engine::remove_card_with_items(*scene, index);
  editor_after_edit(editor);
  show_notice(editor, "Removed the title card");
}

void remove_background_music(EditorState& editor) {
  if (!first_scene(editor)) return;
  editor.selected_music_clip.reset();
  undoable_edit(editor, [&] {
    editor.session.package.project.config.audio.backgroundAudioFileName.reset();
    project::write_scene_music_clips(*first_scene(editor), std::nullopt);
  });
  audio::audio_decode_clips(editor.audio, editor.session);
}

void move_item_to_adjacent_layer(EditorState& editor, std::string_view key, std::int32_t direction) {
  if (!first_scene(editor)) return;
  const engine::SegmentList segments = editor.session.segments;
  std::optional<std::uint32_t> lane;
  undoable_edit(editor, [&] {
    lane = engine::move_lane_item(editor.session.package.project, segments, key, direction);
  });
  if (lane) {
    show_notice(editor, "Moved to layer " + std::to_string(*lane + 1));
  } else {
    show_notice(editor, direction > 0 ? "No room on the layer below" : "No room on the layer above");
  }
}

void set_clip_speed(EditorState& editor, std::string_view id, double speed) {
  if (!first_scene(editor)) return;
  undoable_edit(editor, [&] {
    project::Scene& scene = *first_scene(editor);
    auto clips = project::read_scene_audio_clips(scene);
    if (!clips) return;
    const auto found = std::find_if(clips->begin(), clips->end(), [&](const project::AudioClip& c) { return c.id == id; });
    if (found != clips->end()) found->speed = std::clamp(speed, 0.25, 16.0);
    project::write_scene_audio_clips(scene, std::move(clips));
  });
  show_notice(editor, "Audio clip speed " + core::format_times(speed));
}

}  // namespace kr::app
