#include "app/editor/timeline_commands.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio_lanes.hpp"
#include "engine/slice_edit.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/undoable_edits.hpp"

namespace kr::app {

namespace {

project::Scene& first_scene(EditorState& editor) { return editor.session.package.project.scenes.front(); }

bool has_scene(const EditorState& editor) { return !editor.session.package.project.scenes.empty(); }

// Reads a selection field and leaves it empty.
std::optional<std::string> take(std::optional<std::string>& field) { return std::exchange(field, std::nullopt); }

bool voice_over_under_playhead(EditorState& editor, const std::string& id, double t) {
  for (const engine::VoiceOverPlacement& p : engine::voice_over_placements(first_scene(editor), editor.session.segments)) {
    if (p.id == id) return p.output_start_ms <= t && t < p.output_end_ms;
  }
  return false;
}

bool audio_clip_under_playhead(EditorState& editor, const std::string& id, double t) {
  const auto clips = project::read_scene_audio_clips(first_scene(editor));
  if (!clips) return false;
  for (const project::AudioClip& clip : *clips) {
    if (clip.id == id) return clip.outputStartMs <= t && t < project::audio_clip_output_end(clip);
  }
  return false;
}

}  // namespace

void split_at_playhead(EditorState& editor) {
  if (!has_scene(editor)) return;
  const double t = editor.playhead_ms;
  if (editor.selected_voice_over && voice_over_under_playhead(editor, *editor.selected_voice_over, t)) {
    split_voice_over_at_playhead(editor, std::string(*editor.selected_voice_over), t);
    return;
  }
  if (editor.selected_audio_clip && audio_clip_under_playhead(editor, *editor.selected_audio_clip, t)) {
    split_audio_clip_at_playhead(editor, std::string(*editor.selected_audio_clip), t, false);
    return;
  }
  undoable_edit(editor, [&] {
    std::vector<project::Slice>& slices = first_scene(editor).slices;
    slices = engine::split_slices_at(slices, t);
  });
  show_notice(editor, "Split");
}

void split_voice_over_at_playhead(EditorState& editor, std::string_view id, double t) {
  if (!has_scene(editor)) return;
  project::Scene copy = first_scene(editor);
  const std::optional<std::string> right = engine::split_voice_over(copy, editor.session.segments, id, t);
  if (!right) {
    show_notice(editor, "Move the playhead inside the voice-over to split it");
    return;
  }
  undoable_edit(editor, [&] { first_scene(editor) = std::move(copy); });
  select_voice_over(editor, *right);
  show_notice(editor, "Split voice-over");
}

void split_audio_clip_at_playhead(EditorState& editor, std::string_view id, double t, bool to_new_layer) {
  if (!has_scene(editor)) return;
  bool split = false;
  undoable_edit(editor, [&] {
    project::Scene& scene = first_scene(editor);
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
  if (!has_scene(editor)) return;
  if (const auto id = take(editor.selected_voice_over)) {
    undoable_edit(editor, [&] {
      std::erase_if(first_scene(editor).voiceOvers, [&](const project::VoiceOver& v) { return v.id == *id; });
    });
    show_notice(editor, "Removed voice-over");
  } else if (const auto clip = take(editor.selected_audio_clip)) {
    undoable_edit(editor, [&] {
      project::Scene& scene = first_scene(editor);
      auto clips = project::read_scene_audio_clips(scene);
      if (!clips) return;
      std::erase_if(*clips, [&](const project::AudioClip& c) { return c.id == *clip; });
      project::compact_audio_clip_layers(*clips);
      project::write_scene_audio_clips(scene, std::move(clips));
    });
    show_notice(editor, "Removed audio clip");
  } else if (const auto zoom = take(editor.selected_zoom)) {
    remove_zoom_by_id(editor, *zoom);
    show_notice(editor, "Removed zoom");
  } else if (const auto mask = take(editor.selected_mask)) {
    remove_mask_by_id(editor, *mask);
    show_notice(editor, "Removed mask");
  }
}

void move_item_to_adjacent_layer(EditorState& editor, std::string_view key, std::int32_t direction) {
  if (!has_scene(editor)) return;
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

}  // namespace kr::app
