// The audio lanes' drags on a real package, begun by the lanes under the press
// and run by the timeline panel frame by frame from the pointer the toolkit
// reports: a detached microphone clip
// moved below the last lane, a voice-over take dropped onto another take, a
// music clip's end trimmed into the next one and a background music that was
// never split trimmed. Each drag is one undo step, the saved project.json
// holds its values and undo gives the project back byte for byte.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_save.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/timeline/audio_drags.hpp"
#include "audio/audio_decoders.hpp"
#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "engine/audio_lanes.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "session/package_test_support.hpp"
#include "studio/timeline/audio_items_test_support.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using ui::testing::WidgetDriver;

constexpr double kRecordingMs = 8000;
constexpr double kMusicFileMs = 10000;
// The panel's top left corner inside the test window's padding.
constexpr float kLeft = 8;
constexpr float kTop = 8;

std::string written(const app::EditorState& editor) {
  return core::write_json_compact(project::serialize_project(editor.session.package.project));
}

using testing::music;
using testing::voice_over_take;
using testing::write_tone;

// An 8 s recording whose microphone is detached into two clips on lane 0
// ([0, 4000) and [4000, 8000)), with the takes v1 [1000, 2500) and v2
// [5000, 6500) on lane 1 and, unless `background_only`, the music clips
// mu1 [0, 3000) and mu2 [3500, 6000) on lane 2 (else the background music
// alone, never split).
fs::path audio_package(const fs::path& folder, bool background_only) {
  kr::test::RecordingSpec spec;
  spec.session_ms = {kRecordingMs};
  spec.fps = 2;
  spec.preset = "ultrafast";
  project::Project p = session::testing::recording_project(spec);
  project::Scene& scene = p.scenes.front();
  std::vector<project::AudioClip> clips = project::audio_clips_from_slices(scene, {project::AudioTrackKind::Microphone});
  project::split_audio_clip(clips, clips.front().id, 4000, false);
  project::write_scene_audio_clips(scene, clips);
  scene.voiceOvers = {voice_over_take("v1", 1000, 1500, 1), voice_over_take("v2", 5000, 1500, 1)};
  p.config.audio.backgroundAudioFileName = "bed.wav";
  if (!background_only) project::write_scene_music_clips(scene, std::vector{music("mu1", 0, 3000, 2), music("mu2", 3500, 2500, 2)});
  const fs::path package = session::testing::write_package(folder, spec, p);
  write_tone(package / "voiceovers/v1.wav", 1.5);
  write_tone(package / "voiceovers/v2.wav", 1.5);
  write_tone(package / "assets/bed.wav", kMusicFileMs / 1000);
  return package;
}

// Decodes started by the drags' audio updates end before the test's folder goes.
constexpr std::chrono::seconds kDecodeLimit{20};

struct PanelDriver {
  explicit PanelDriver(app::EditorState& e) : editor(e) {}
  ~PanelDriver() { EXPECT_TRUE(audio::wait_for_audio_decodes(kDecodeLimit)); }
  app::EditorState& editor;
  WidgetDriver driver;
  std::function<void()> body = [this] { editor_timeline_panel(editor); };

  float x_of(double output_ms) const {
    const app::TimelineScale scale{kLeft, editor.timeline.px_per_second, editor.timeline.scroll_x};
    return app::timeline_time_to_x(scale, app::timeline_axis(editor.session.segments), output_ms).first;
  }
  // The middle of audio lane `lane`: the first lies 128 px below the ruler's top.
  static float y_of(int lane) { return kTop + 128 + 48.0f * static_cast<float>(lane) + 22; }

  // The lanes begin the drag under the press; the panel's frames then
  // follow the pointer to `to` and commit on the release.
  void drag(ImVec2 from, ImVec2 to) {
    driver.hover(from, body);
    driver.press_at(from, body);
    driver.move_to({(from.x + to.x) / 2, (from.y + to.y) / 2}, body);
    driver.move_to(to, body);
    driver.release_at(to, body);
  }
};

core::Json saved_scene(const fs::path& package) {
  auto text = core::read_file(package / "project.json");
  EXPECT_TRUE(text) << text.error().message();
  auto json = core::parse_json(text.value_or("{}"));
  EXPECT_TRUE(json);
  return (*json)["json"]["scenes"][0];
}

TEST(AudioDragsOnAPackage, EachDragIsOneSavedStepAndUndoesByteForByte) {
  app::testing::EditorApp shell;
  const fs::path package = audio_package(shell.folder / "Audio.kestrova", false);
  shell.open_editor(package);
  ASSERT_TRUE(audio::wait_for_audio_decodes(kDecodeLimit));
  PanelDriver f(shell.editor());
  app::EditorState& editor = f.editor;
  f.driver.frame(f.body);  // fits the 8 s into the panel
  const std::string before = written(editor);
  std::vector<std::string> after_each;
  const auto clips = [&] { return project::read_scene_audio_clips(editor.session.package.project.scenes.front()).value(); };

  // The second microphone clip, moved with Shift (no snap) 1 s earlier and
  // far below the last lane: a new lane, one past the highest.
  f.driver.hold_shift(true);
  f.drag({f.x_of(6000), f.y_of(0)}, {f.x_of(5000), f.y_of(6)});
  EXPECT_FALSE(editor.timeline.audio_clip_drag);
  ASSERT_EQ(editor.undo_history.size(), 1u);
  EXPECT_EQ(clips().at(1).layer, 3u);
  EXPECT_NEAR(clips().at(1).outputStartMs, 3000, 1);
  after_each.push_back(written(editor));

  // Take v1 grabbed 500 ms into it and dropped to start at 4500 on its own
  // lane, over v2 [5000, 6500): the nearest free start is 3500.
  f.drag({f.x_of(1500), f.y_of(1)}, {f.x_of(5000), f.y_of(1)});
  f.driver.hold_shift(false);
  ASSERT_EQ(editor.undo_history.size(), 2u);
  EXPECT_NEAR(editor.session.package.project.scenes.front().voiceOvers.at(0).sourceStartMs, 3500, 1e-6);
  after_each.push_back(written(editor));

  // Music mu1's end (its last 6 px) pulled past mu2's start stops there.
  f.drag({f.x_of(3000) - 4, f.y_of(2)}, {f.x_of(5000), f.y_of(2)});
  ASSERT_EQ(editor.undo_history.size(), 3u);

  app::editor_save_project(editor, app::SaveForm::Quiet);
  const core::Json scene = saved_scene(package);
  EXPECT_EQ(scene["krAudioClips"][1]["layer"], 3);
  EXPECT_EQ(scene["krAudioClips"][1]["outputStartMs"], clips().at(1).outputStartMs);
  EXPECT_EQ(scene["voiceOvers"][0]["sourceStartMs"], 3500);
  EXPECT_EQ(scene["krMusicClips"][0]["durationMs"], 3500);

  app::editor_undo(editor);
  EXPECT_EQ(written(editor), after_each[1]);
  app::editor_undo(editor);
  EXPECT_EQ(written(editor), after_each[0]);
  app::editor_undo(editor);
  EXPECT_EQ(written(editor), before);
}

TEST(AudioDragsOnAPackage, TrimmingBackgroundMusicNeverSplitStoresItAsAClip) {
  app::testing::EditorApp shell;
  const fs::path package = audio_package(shell.folder / "Background.kestrova", true);
  ASSERT_FALSE(saved_scene(package).contains("krMusicClips"));
  shell.open_editor(package);
  ASSERT_TRUE(audio::wait_for_audio_decodes(kDecodeLimit));
  PanelDriver f(shell.editor());
  app::EditorState& editor = f.editor;
  f.driver.frame(f.body);
  const std::string before = written(editor);
  const std::vector<project::MusicClip> music =
      engine::project_music_clips(editor.session.package.project, editor.session.segments);
  ASSERT_EQ(music.size(), 1u);

  f.drag({f.x_of(kRecordingMs) - 4, f.y_of(2)}, {f.x_of(6000), f.y_of(2)});
  ASSERT_EQ(editor.undo_history.size(), 1u);
  app::editor_save_project(editor, app::SaveForm::Quiet);
  const core::Json scene = saved_scene(package);
  ASSERT_EQ(scene["krMusicClips"].size(), 1u);
  EXPECT_EQ(scene["krMusicClips"][0]["id"], music[0].id);
  EXPECT_NEAR(scene["krMusicClips"][0]["durationMs"].get<double>(), 6000, 1);
  app::editor_undo(editor);
  EXPECT_EQ(written(editor), before);
}

}  // namespace
}  // namespace kr::studio
