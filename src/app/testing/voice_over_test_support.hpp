#pragma once
// An editor on a 13-second recording whose first scene starts 2 s into it
// (output 10 s shows source 12 s), with voice-over takes and detached audio
// clips for the inspector rows' commands:
//  - "a" and "a2": one enhanced take split in two; both play "a-clean.wav",
//    recorded as "a.wav", cleaned up;
//  - "b" and "b2": a take split first, then "b2" alone re-voiced as Eric
//    ("b2-eric.wav", recorded as "b.wav"); "b" plays "b.wav";
//  - "m": a plain take anchored at source 5 s;
//  - detached clips "c0" on lane 0 (output 0..4 s) and "c1" on lane 1
//    (output 1..3 s).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/editing/voice_overs.hpp"
#include "project/timeline/scene_lists.hpp"
#include "project/timeline/voice_settings.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/testing/editor_app_test_support.hpp"

namespace kr::app::testing {

class VoiceOverEditor {
 public:
  VoiceOverEditor() {
    kr::test::RecordingSpec spec = small_recording();
    spec.session_ms = {13000};
    shell.open_editor(session::testing::write_package(shell.folder / "Takes.kestrova", spec));
    project::Scene& scene = first_scene();
    scene.slices.resize(1);
    scene.slices[0].sourceStartMs = 2000;
    scene.slices[0].sourceEndMs = 13000;
    scene.voiceOvers = {take("a", 3000, 1000, "a.wav"), take("a2", 4000, 1000, "a.wav"),
                        take("b", 6000, 1000, "b.wav"), take("b2", 7000, 1000, "b.wav"),
                        take("m", 5000, 1500, "m.wav")};
    project::voice_over_apply_enhanced(scene.voiceOvers[0], "a-clean.wav", "clean");
    project::voice_over_apply_enhanced(scene.voiceOvers[1], "a-clean.wav", "clean");
    project::voice_over_apply_enhanced(scene.voiceOvers[3], "b2-eric.wav", "el_eric");
    project::write_scene_audio_clips(scene, std::vector<project::AudioClip>{clip("c0", 0, 4000, 0),
                                                                            clip("c1", 1000, 3000, 1)});
    editor_after_edit(editor());
    editor().undo_history.clear();
    editor().dirty = false;
  }

  EditorState& editor() { return shell.editor(); }
  project::Scene& first_scene() { return editor().session.package.project.scenes.front(); }

  const project::VoiceOver& take_of(std::string_view id) {
    for (const project::VoiceOver& v : first_scene().voiceOvers) {
      if (v.id == id) return v;
    }
    ADD_FAILURE() << "no take " << id;
    return first_scene().voiceOvers.front();
  }
  std::vector<project::AudioClip> clips() {
    return project::read_scene_audio_clips(first_scene()).value_or(std::vector<project::AudioClip>{});
  }

  EditorApp shell;

 private:
  static project::VoiceOver take(std::string id, double start, double length, std::string file) {
    project::VoiceOver v = project::new_recorded_voice_over(std::move(file), start, length);
    v.id = std::move(id);
    return v;
  }
  static project::AudioClip clip(std::string id, double start, double end, std::uint32_t layer) {
    project::AudioClip c;
    c.id = std::move(id);
    c.outputStartMs = start;
    c.sourceStartMs = start;
    c.sourceEndMs = end;
    c.layer = layer;
    return c;
  }
};

}  // namespace kr::app::testing
