#include "app/editor/editor_open.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "platform/fake/audio_output.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/layer_test_support.hpp"
#include "session/package_test_support.hpp"
#include "app/testing/app_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_save.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using session::testing::video_slice;

// A cut project: source 10,000 to 20,000 ms at half speed, a cut, then
// source 30,000 to 40,000 ms.
project::Project cut_project(std::optional<core::Json> stored_position) {
  project::Project project = session::testing::recording_project(testing::small_recording());
  project.scenes.front().slices = {video_slice("a", 10000, 20000, 0.5), video_slice("b", 30000, 40000)};
  if (stored_position) project.data[std::string(kPlaybackPositionKey)] = *stored_position;
  return project;
}

TEST(RestoredPlayhead, MapsTheStoredSourceTimeOntoTheTimeline) {
  struct Case {
    const char* name;
    std::optional<core::Json> stored;
    double playhead;
  };
  const std::vector<Case> cases = {
      {"a float", core::Json(12000.0), 1000},
      {"an integer", core::Json(12000), 1000},
      {"after the cut", core::Json(35000), 10000},
      {"in the cut", core::Json(25000), 0},
      {"past the recording", core::Json(50000), 0},
      {"null", core::Json(nullptr), 0},
      {"a string", core::Json("12000"), 0},
      {"missing", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const project::Project project = cut_project(c.stored);
    const auto segments = engine::timeline_segments(project.scenes.front().slices);
    EXPECT_DOUBLE_EQ(restored_playhead_ms(project, segments), c.playhead) << c.name;
  }
  const project::Project none = cut_project(core::Json(12000));
  EXPECT_EQ(restored_playhead_ms(none, engine::SegmentList{}), 0) << "no segments";
}

TEST(PreviewSize, IsTheOutputScaledTo1080RowsWithAnEvenWidth) {
  struct Case {
    double width, height;
    std::uint32_t preview;
  };
  const std::vector<Case> cases = {
      {1920, 1080, 1920}, {1000, 1000, 1080}, {1366, 768, 1920}, {1080, 1920, 608}, {1, 0, 4294967294u}, {0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(preview_width_for(c.width, c.height), c.preview) << c.width << "x" << c.height;
}

class OpenEditor : public ::testing::Test {
 protected:
  OpenEditor() : no_section("KR_START_SECTION", std::nullopt), no_form("KR_MY_VOICE_FORM", std::nullopt),
                 no_crop("KR_START_CROP", std::nullopt) {}

  // Writes and opens a package of `project`.
  EditorStatePtr open(const project::Project& project) {
    return reopen(session::testing::write_package(folder / "Open.kestrova", testing::small_recording(), project));
  }
  EditorStatePtr reopen(const fs::path& package) {
    auto session = session::open_package(package, render::testing::test_gpu());
    EXPECT_TRUE(session) << session.error().chain();
    return open_editor(std::move(*session), EditorOpenServices{speaker, microphones, std::nullopt, {}});
  }

  session::testing::SessionFolder folder;
  kr::test::ScopedEnv no_section, no_form, no_crop;
  platform::fake::FakeAudioOutputService speaker;
  audio::CaptureDeviceMemory microphones;
};

TEST_F(OpenEditor, StartsWhereTheLastSaveLeftItReadyToRender) {
  microphones.remember(audio::MicrophoneInfo{"usb-mic", "USB Mic", false});
  EditorStatePtr editor = open(cut_project(core::Json(12000)));
  EXPECT_DOUBLE_EQ(editor->playhead_ms, 1000);
  EXPECT_TRUE(editor->compositor) << editor->compositor_error.value_or("");
  EXPECT_EQ(editor->preview_width, 1920u) << "the 16:9 output";
  EXPECT_EQ(editor->preview_height, 1080u);
  EXPECT_FALSE(editor->audio.stream) << "a speaker without a device leaves the editor silent";
  ASSERT_TRUE(editor->chosen_microphone);
  EXPECT_EQ(editor->chosen_microphone->id, "usb-mic");
  EXPECT_EQ(editor->export_panel.project_id, "TestProj01");
  EXPECT_EQ(editor->export_panel.settings.fps, 60);
  EXPECT_EQ(editor->export_panel.settings.height, 1080u);
  EXPECT_EQ(editor->timeline.px_per_second, 40);
  EXPECT_EQ(editor->sidebar_section, SidebarSection::Agent);
  EXPECT_TRUE(editor->sidebar_open);
  EXPECT_FALSE(editor->crop_dialog);
  EXPECT_FALSE(editor->my_voice.open);
  EXPECT_FALSE(editor->dirty);
  EXPECT_FALSE(editor->preview_stale);
  EXPECT_FALSE(editor->last_edit_at);
  EXPECT_TRUE(editor->undo_history.empty());
}

TEST_F(OpenEditor, PlaysThroughTheDefaultSpeakerWhenThereIsOne) {
  speaker.add_default_sink();
  EditorStatePtr editor = open(cut_project(std::nullopt));
  ASSERT_TRUE(editor->audio.stream);
  const auto streams = speaker.streams.streams();
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_FALSE(streams[0]->capture);
  EXPECT_EQ(streams[0]->format, (platform::AudioStreamFormat{platform::SampleFormat::Float32, 48000, 2}));
  editor.reset();
  EXPECT_FALSE(streams[0]->is_open()) << "dropping the editor stops its speaker";
}

TEST_F(OpenEditor, StartUpVariablesPickTheSectionTheOwnVoiceFormAndTheCrop) {
  project::Project project = cut_project(std::nullopt);
  project.config.crop.rect01 = {0.5, 0.2, 0.01, 0.6};
  struct Case {
    const char* section;
    SidebarSection shown;
  };
  const std::vector<Case> cases = {{"chapters", SidebarSection::Chapters},
                                   {"Chapters", SidebarSection::Agent},
                                   {"camera-layout", SidebarSection::CameraLayout},
                                   {"", SidebarSection::Agent}};
  const fs::path package = open(project)->package_path();
  kr::test::ScopedEnv form("KR_MY_VOICE_FORM", "");
  kr::test::ScopedEnv crop("KR_START_CROP", "");
  for (const Case& c : cases) {
    kr::test::ScopedEnv section("KR_START_SECTION", c.section);
    EditorStatePtr editor = reopen(package);
    EXPECT_EQ(editor->sidebar_section, c.shown) << c.section;
    EXPECT_TRUE(editor->my_voice.open);
    ASSERT_TRUE(editor->crop_dialog);
    EXPECT_DOUBLE_EQ(editor->crop_dialog->rect.width, 0.05);
    EXPECT_DOUBLE_EQ(editor->crop_dialog->rect.x, 0.5);
    EXPECT_DOUBLE_EQ(editor->session.package.project.config.crop.rect01.width, 0.01) << "the project keeps its crop";
  }
}

TEST_F(OpenEditor, ASavedPlayheadComesBackAtTheNextOpening) {
  EditorStatePtr editor = open(cut_project(std::nullopt));
  editor->playhead_ms = 11000;  // source 31,000 ms, after the cut
  editor_save_project(*editor, SaveForm::Quiet);
  const fs::path package = editor->package_path();
  editor.reset();
  EXPECT_DOUBLE_EQ(reopen(package)->playhead_ms, 11000);
}

}  // namespace
}  // namespace kr::app
