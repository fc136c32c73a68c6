// The Audio tab driven headless as a user does: the microphone's mode and
// volume, "Re-link audio to video", the Library tab's "None" and a built-in
// track picked, and the Jamendo tab against the loopback backend up to a
// downloaded track that becomes the video's music.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "library/music/music_test_support.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

using testing::inspector_item_id;
using testing::inspector_item_rect;
using ui::testing::WidgetDriver;

class AudioPanel : public ::testing::Test, public testing::SidebarFixture {
 protected:
  AudioPanel() {
    editor().sidebar_section = app::SidebarSection::Audio;
    editor().undo_history.clear();
  }
  project::AudioConfig& audio() { return editor().session.package.project.config.audio; }
  void frame() { gui.frame([&] { draw(); }); }
  // Where the item `id` lies, scrolled into the sidebar's view first.
  std::optional<ImRect> rect_of_id(ImGuiID id) {
    std::optional<ImRect> rect;
    for (int tries = 0; tries < 3; ++tries) {
      frame();
      rect = inspector_item_rect(id, [&] { frame(); });
      if (!rect) return rect;
      ImGuiWindow* sidebar = testing::inspector_window();
      const ImRect inner = sidebar->InnerRect;
      if (rect->Min.y >= inner.Min.y && rect->Max.y <= inner.Max.y) return rect;
      ImGui::SetScrollY(sidebar, sidebar->Scroll.y + rect->GetCenter().y - inner.GetCenter().y);
      frame();
    }
    return rect;
  }
  // The path's id is the inspector window's, known after a frame.
  std::optional<ImRect> rect_of(std::initializer_list<testing::IdPart> path) {
    frame();
    return rect_of_id(inspector_item_id(path));
  }
  bool click_id(ImGuiID id) {
    const std::optional<ImRect> rect = rect_of_id(id);
    if (!rect) return false;
    gui.click(rect->GetCenter(), [&] { draw(); });
    return true;
  }
  bool click(std::initializer_list<testing::IdPart> path) {
    frame();
    return click_id(inspector_item_id(path));
  }
  // Frames until `done`, at most 10 s.
  bool frames_until(const std::function<bool()>& done) {
    return library::testing::wait_for([&]() -> std::optional<bool> {
             frame();
             return done() ? std::optional(true) : std::nullopt;
           })
        .value_or(false);
  }

  WidgetDriver gui;
};

TEST_F(AudioPanel, MicrophoneModeVolumeAndRelink) {
  audio().microphoneAudioPreset = "studio";
  // An unknown mode shows Standard selected: a click on it changes nothing.
  ASSERT_TRUE(click({"audio-panel", "microphone-mode", 0, "Standard"}));
  EXPECT_TRUE(editor().undo_history.empty());
  EXPECT_EQ(audio().microphoneAudioPreset, "studio");
  ASSERT_TRUE(click({"audio-panel", "microphone-mode", 2, "Podcast"}));
  EXPECT_EQ(audio().microphoneAudioPreset, "podcast");
  EXPECT_EQ(editor().undo_history.size(), 1u);
  // Podcast shows selected now: a click on it changes nothing.
  ASSERT_TRUE(click({"audio-panel", "microphone-mode", 2, "Podcast"}));
  EXPECT_EQ(editor().undo_history.size(), 1u);
  ASSERT_TRUE(click({"audio-panel", "microphone-mode", 1, "Noise reduction"}));
  EXPECT_EQ(audio().microphoneAudioPreset, "noise-reduction");

  audio().volume = 1.6;
  ASSERT_TRUE(click_id(testing::labeled_slider_id({"audio-panel"}, "Microphone volume", "Reset")));
  EXPECT_EQ(audio().volume, 1.0);
  EXPECT_EQ(editor().undo_history.size(), 3u);

  project::AudioClip clip;
  clip.id = "clip-1";
  clip.sourceEndMs = 2000;
  project::write_scene_audio_clips(scene(), std::vector<project::AudioClip>{clip});
  app::editor_after_edit(editor());
  editor().selected_audio_clip = "clip-1";
  ASSERT_TRUE(click({"audio-panel", "Re-link audio to video"}));
  EXPECT_FALSE(editor().selected_audio_clip);
  EXPECT_FALSE(project::read_scene_audio_clips(scene()));
  app::editor_undo(editor());
  ASSERT_TRUE(project::read_scene_audio_clips(scene()));
}

TEST_F(AudioPanel, TheLibraryTabPicksABuiltInTrackAndNoneRemovesIt) {
  const std::vector<std::string> builtins = session::list_background_audio(editor().session.asset_roots);
  ASSERT_FALSE(builtins.empty());
  const std::string& first = builtins.front();
  const std::string category = first.substr(0, first.find('/'));
  // A group opens at first when it holds the current track.
  audio().backgroundAudioFileName = first;
  frame();
  const std::initializer_list<testing::IdPart> none = {"audio-panel", "background-audio", "None"};
  ASSERT_TRUE(rect_of(none));
  const ImGuiID heart = inspector_item_id({"audio-panel", "background-audio", category.c_str(), first.c_str(), "heart"});
  EXPECT_TRUE(rect_of_id(heart)) << "the group of the current track is open";
  ASSERT_TRUE(click(none));
  EXPECT_FALSE(audio().backgroundAudioFileName);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  // Without a current track "None" is ticked and does nothing.
  ASSERT_TRUE(click(none));
  EXPECT_EQ(editor().undo_history.size(), 1u);
}

TEST_F(AudioPanel, AJamendoRowDownloadsAndBecomesTheMusic) {
  library::testing::MusicServer music;
  music.answer_jamendo(test::Reply::json(R"({"results":[)" +
                                         library::testing::track_json("42", "Forty Two", library::testing::kLicenceBy) +
                                         R"(],"totalPages":1})"));
  test::Reply audio_reply = test::Reply::bytes(library::testing::mp3_bytes(200'000), "audio/mpeg");
  music.server.route("GET", "/x", audio_reply);
  editor().music_panel.tab = app::MusicTab::Jamendo;
  ASSERT_TRUE(frames_until([&] { return editor().music_panel.results.size() == 1; }))
      << editor().music_panel.list_error.value_or("no error");
  const std::optional<ImRect> row =
      rect_of({"audio-panel", "background-audio", "music-panel", "tracks", 0, "row"});
  ASSERT_TRUE(row);
  gui.click({row->Min.x + 100, row->GetCenter().y}, [&] { draw(); });
  ASSERT_TRUE(frames_until([&] { return audio().backgroundAudioFileName.has_value(); }))
      << editor().music_panel.list_error.value_or("no error");
  EXPECT_EQ(audio().backgroundAudioFileName, "jamendo_42.mp3");
  EXPECT_EQ(editor().undo_history.size(), 1u);
  EXPECT_TRUE(editor().playing);
  EXPECT_EQ(editor().notice->text, "Background music: jamendo_42");
  EXPECT_EQ(editor().music_panel.library.library.recent.front().id, "42");
}

}  // namespace
}  // namespace kr::studio
