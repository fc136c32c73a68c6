#pragma once
// An editor on a real package around a generated recording (eight seconds
// unless asked otherwise),
// for the tests of the layer item commands and drags, with shorthands for
// the first scene's lanes.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/json/json_writer.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/testing/app_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/testing/editor_app_test_support.hpp"

namespace kr::app::testing {

// An unpinned title or overlay lane item at `start` lasting `length` ms.
inline project::Clip layer_item(std::string id, double start, double length, bool title = true) {
  project::Clip clip;
  clip.id = std::move(id);
  clip.outputStartMs = start;
  clip.sourceEndMs = length;
  if (title) clip.text = project::default_text_style("Hello");
  return clip;
}

inline project::Track layer_lane(std::string id, std::vector<project::Clip> clips, bool text = true) {
  project::Track track;
  track.id = std::move(id);
  track.kind = text ? project::TimelineTrackKind::Text : project::TimelineTrackKind::Video;
  if (!text) track.role = "overlay";
  track.clips = std::move(clips);
  return track;
}

class LayerEditor {
 public:
  // `length_ms`: the generated recording's length.
  explicit LayerEditor(double length_ms = 8000) {
    kr::test::RecordingSpec spec = small_recording();
    spec.session_ms = {length_ms};
    package = session::testing::write_package(shell.folder / "Layers.kestrova", spec);
    shell.open_editor(package);
  }

  EditorState& editor() { return shell.editor(); }
  project::Scene& scene() { return editor().session.package.project.scenes.front(); }
  std::vector<project::Track> tracks() { return project::read_scene_tracks(scene()); }
  std::string written() {
    return core::write_json_compact(project::serialize_project(editor().session.package.project));
  }

  // Makes `tracks` the scene's lanes, as the project at opening (no undo
  // step, nothing to save).
  void set_tracks(std::vector<project::Track> tracks) {
    project::write_scene_tracks(scene(), std::move(tracks));
    settle();
  }
  // Takes the project as it is now as the one opened.
  void settle() {
    editor_after_edit(editor());
    editor().undo_history.clear();
    editor().dirty = false;
    editor().notice.reset();
  }

  // The ids on each lane, lanes split by "|": "a b|c".
  std::string lanes() {
    std::string text;
    for (const project::Track& track : tracks()) {
      if (!text.empty()) text += "|";
      for (const project::Clip& clip : track.clips) text += (text.empty() || text.back() == '|' ? "" : " ") + clip.id;
    }
    return text;
  }

  // A copy of the first item `id`; an empty clip, failing the test, when
  // there is none.
  project::Clip item(std::string_view id) {
    const std::vector<project::Track> all = tracks();
    const project::Clip* clip = project::find_track_clip(all, id);
    if (clip == nullptr) {
      ADD_FAILURE() << "no item " << id;
      return {};
    }
    return *clip;
  }

  EditorApp shell;
  std::filesystem::path package;
};

}  // namespace kr::app::testing
