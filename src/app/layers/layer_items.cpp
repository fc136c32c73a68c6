#include "app/layers/layer_items.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_player.hpp"
#include "engine/title_cards.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {

// Appends `media` to the scene's media list unless an entry has its id.
void add_media_entry(project::Scene& scene, project::MediaItem media) {
  std::vector<project::MediaItem> list = project::read_scene_media(scene);
  const bool known = std::any_of(list.begin(), list.end(),
                                 [&](const project::MediaItem& entry) { return entry.id == media.id; });
  if (known) return;
  list.push_back(std::move(media));
  project::write_scene_media(scene, std::move(list));
}

}  // namespace

void add_layer_item(EditorState& editor, project::Clip item, std::optional<project::MediaItem> media) {
  project::Scene* scene = first_scene(editor);
  if (scene == nullptr) return;
  std::string id = item.id;
  push_undo_step(editor);
  if (media) add_media_entry(*scene, std::move(*media));
  std::vector<project::Track> tracks = project::read_scene_tracks(*scene);
  project::tracks_insert_clip(tracks, std::move(item));
  project::write_scene_tracks(*scene, std::move(tracks));
  editor_after_edit(editor);
  select_layer_item(editor, std::move(id));
}

void add_title_card(EditorState& editor, std::size_t index) {
  project::Scene* scene = first_scene(editor);
  if (scene == nullptr) return;
  push_undo_step(editor);
  std::string title_id = engine::insert_title_card(*scene, index, std::string(kNewCardTitle), kNewCardMs);
  editor_after_edit(editor);
  const engine::SegmentList& segments = editor.session.segments;
  if (index < segments.size()) {
    const double into_card = std::max(segments[index].output_start_ms + kNewCardPlayheadMs, 0.0);
    editor.playhead_ms = std::min(into_card, segments.output_length_ms());
    audio::player_seek(editor.audio, editor.playhead_ms);
  }
  if (!title_id.empty()) select_layer_item(editor, std::move(title_id));
  show_notice(editor, "Added a title card: write its words in the sidebar");
}

}  // namespace kr::app
