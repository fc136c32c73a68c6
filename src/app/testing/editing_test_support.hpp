#pragma once
// An editor on a generated package holding one of every kind of item that
// the timeline commands act on, for their tests: the takes and detached
// audio clips of `VoiceOverEditor`, music of the file "song.mp3" (a stored
// clip "s" from 1,000 to 6,000 ms, or, not yet stored, the derived clip
// "music" over the whole video), a chapter "ch", a zoom "z", a title "t" on
// a text lane, and the recording cut at 5,000 ms with a title card (5,000 to
// 8,000 ms) before the second piece. Nothing is selected, the history is
// empty and nothing is to be saved.

#include <string>
#include <vector>

#include "core/json/json_writer.hpp"
#include "engine/audio_lanes.hpp"
#include "engine/slice_edit.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/layers/layer_items.hpp"
#include "app/testing/layer_test_support.hpp"
#include "app/testing/voice_over_test_support.hpp"

namespace kr::app::testing {

// The open document as it would be saved, for byte-for-byte comparisons.
inline std::string written(EditorState& editor) {
  return core::write_json_compact(project::serialize_project(editor.session.package.project));
}

class EditingEditor : public VoiceOverEditor {
 public:
  explicit EditingEditor(bool stored_music = true) {
    project::Project& project = editor().session.package.project;
    project::Scene& scene = first_scene();
    if (stored_music) {
      project.config.audio.backgroundAudioFileName = "song.mp3";
      project::MusicClip music;
      music.id = "s";
      music.outputStartMs = 1000;
      music.durationMs = 5000;
      project::write_scene_music_clips(scene, std::vector<project::MusicClip>{music});
    }
    project::Chapter chapter;
    chapter.id = "ch";
    chapter.title = "Intro";
    chapter.sourceMs = 3000;
    project::write_scene_chapters(scene.extra, {chapter});
    project::Zoom zoom = project::new_manual_zoom(2500, 4000, 2, 0.5, 0.5);
    zoom.id = "z";
    scene.zooms.push_back(zoom);
    project::write_scene_tracks(scene, {layer_lane("text", {layer_item("t", 500, 1000)})});
    scene.slices = engine::split_slices_at(scene.slices, 5000);
    editor_after_edit(editor());
    add_title_card(editor(), 1);
    editor().selected_layer_item.reset();
    // Each refresh stores the derived music clip, so it is set up last.
    if (!stored_music) project.config.audio.backgroundAudioFileName = "song.mp3";
    editor().undo_history.clear();
    editor().dirty = false;
    editor().notice.reset();
  }

  // The project's music clips as "id:start+length ", ids other than "s" and
  // "music" written "+".
  std::string music() {
    std::string text;
    for (const project::MusicClip& c :
         engine::project_music_clips(editor().session.package.project, editor().session.segments)) {
      const std::string id = c.id == "s" || c.id == "music" ? c.id : "+";
      text += id + ":" + std::to_string(int(c.outputStartMs)) + "+" + std::to_string(int(c.durationMs)) + " ";
    }
    return text;
  }
  std::string notice() { return editor().notice ? editor().notice->text : ""; }
};

}  // namespace kr::app::testing
