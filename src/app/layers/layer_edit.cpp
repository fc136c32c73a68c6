#include "app/layers/layer_edit.hpp"

#include <string>

#include "engine/timeline.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

void edit_scene_tracks(EditorState& editor, const std::function<void(std::vector<project::Track>&)>& change) {
  if (editor.session.package.project.scenes.empty()) return;
  undoable_edit(editor, [&] {
    project::Scene& scene = editor.session.package.project.scenes.front();
    std::vector<project::Track> tracks = project::read_scene_tracks(scene);
    change(tracks);
    project::write_scene_tracks(scene, std::move(tracks));
  });
}

void edit_layer_item_by_id(EditorState& editor, std::string_view id, const TextStyleChange& change) {
  edit_scene_tracks(editor, [&](std::vector<project::Track>& tracks) {
    project::Clip* clip = project::find_track_clip(tracks, id);
    if (clip != nullptr && clip->text) change(*clip->text);
  });
}

project::Json* stored_layer_item(project::Scene& scene, std::string_view id) {
  for (auto& [key, lanes] : scene.extra) {
    if (key != project::kTracksKey || !lanes.is_array()) continue;
    for (project::Json& lane : lanes) {
      if (!lane.is_object()) continue;
      auto clips = lane.find("clips");
      if (clips == lane.end() || !clips->is_array()) continue;
      for (project::Json& clip : *clips) {
        if (!clip.is_object()) continue;
        auto clip_id = clip.find("id");
        if (clip_id != clip.end() && clip_id->is_string() && clip_id->get_ref<const std::string&>() == id) return &clip;
      }
    }
  }
  return nullptr;
}

const project::Clip* shown_layer_clip(const EditorState& editor, std::string_view id) {
  return project::find_track_clip(editor.session.tracks.tracks, id);
}

void split_layer_clip(EditorState& editor, std::string_view id, double t) {
  edit_scene_tracks(editor, [&](std::vector<project::Track>& tracks) { project::split_track_clip(tracks, id, t); });
}

void toggle_layer_clip_pin(EditorState& editor, std::string_view id) {
  const project::Clip* shown = shown_layer_clip(editor, id);
  if (shown == nullptr) return;
  const engine::SegmentList& segments = editor.session.segments;
  const bool pinned = shown->link.has_value();
  double start = shown->outputStartMs;
  if (pinned) start = engine::timeline_output_time(segments, shown->link->sourceMs).value_or(start);
  std::optional<project::Link> link;
  if (!pinned) {
    if (const std::optional<double> source = engine::timeline_source_time(segments, start)) {
      link = project::Link{*source};
    }
  }
  const std::string key(id);
  edit_scene_tracks(editor, [&](std::vector<project::Track>& tracks) {
    project::Clip* clip = project::find_track_clip(tracks, key);
    if (clip == nullptr) return;
    clip->outputStartMs = start;
    clip->link = link;
  });
}

}  // namespace kr::app
