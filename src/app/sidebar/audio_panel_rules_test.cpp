#include "app/sidebar/audio_panel_rules.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "engine/audio_lanes.hpp"
#include "media/media_test_support.hpp"
#include "platform/fake/dialogs.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/testing/background_work_wait.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

project::MusicClip part(std::string id, double start, double duration) {
  project::MusicClip clip;
  clip.id = std::move(id);
  clip.outputStartMs = start;
  clip.durationMs = duration;
  return clip;
}

class AudioPanelRules : public ::testing::Test {
 protected:
  project::Project& project() { return editor.session.package.project; }
  project::AudioConfig& audio() { return project().config.audio; }
  project::Scene& scene() { return project().scenes.front(); }
  std::optional<std::vector<project::MusicClip>> stored() { return project::read_scene_music_clips(scene()); }
  // The project with background music `name` and, when given, stored parts.
  void with_music(std::string name, std::optional<std::vector<project::MusicClip>> parts = std::nullopt) {
    audio().backgroundAudioFileName = std::move(name);
    project::write_scene_music_clips(scene(), std::move(parts));
    editor.undo_history.clear();
  }

  testing::EditorApp shell;
  EditorState& editor = shell.editor();
};

TEST(AudioPanelTexts, ModesTimesGroupsAndLabels) {
  for (const auto& [stored, index] : {std::pair{"voice", 0u}, std::pair{"noise-reduction", 1u},
                                      std::pair{"podcast", 2u}, std::pair{"Podcast", 0u}, std::pair{"", 0u},
                                      std::pair{"studio", 0u}}) {
    EXPECT_EQ(microphone_mode_choice(stored), index) << stored;
  }
  EXPECT_EQ(selected_part_hint(part("p", 75'500, 54'500)),
            "Changes apply to the music part at 1:15.50 \u2013 2:10.00 only.");
  EXPECT_EQ(music_part_time(5000), "0:05.00");
  EXPECT_EQ(music_part_time(-20), "0:00.00");
  for (const auto& [ms, text] : {std::pair{75'500.0, "1:15"}, std::pair{0.0, "0:00"}, std::pair{-5.0, "0:00"},
                                 std::pair{3'700'999.0, "61:40"}}) {
    EXPECT_EQ(music_toast_time(ms), text) << ms;
  }
  EXPECT_EQ(minutes_seconds_text(187), "3:07");
  EXPECT_EQ(favorites_tab_label(0), "Favorites");
  EXPECT_EQ(favorites_tab_label(3), "Favorites (3)");
  EXPECT_EQ(music_category_title("\xC3\xA9lan"), "\xC3\x89lan");
  EXPECT_EQ(music_category_title("calm piano"), "Calm piano");

  const std::vector<std::string> builtins = {"calm/a.mp3", "calm/b.mp3", "upbeat/c.mp3", "calm/d.mp3", "loose.mp3"};
  EXPECT_EQ(music_categories(builtins), (std::vector<std::string>{"calm", "upbeat", "calm", "loose.mp3"}));
  EXPECT_TRUE(music_category_holds(builtins, "calm", "calm/B-Ab12Cd.mp3"));
  EXPECT_FALSE(music_category_holds(builtins, "upbeat", "calm/b.mp3"));
  EXPECT_FALSE(music_category_holds(builtins, "calm", std::nullopt));
  EXPECT_TRUE(is_builtin_track(builtins, "other/C.mp3"));
  EXPECT_FALSE(is_builtin_track(builtins, "jamendo_1.mp3"));

  for (const auto& [licence, nc] : {std::pair{"https://creativecommons.org/licenses/by-nc/3.0/", true},
                                    std::pair{"https://creativecommons.org/licenses/by-nc-sa/3.0/", true},
                                    std::pair{"https://creativecommons.org/licenses/by/4.0/", false},
                                    std::pair{"https://creativecommons.org/licenses/ncx-by/4.0/", false}}) {
    EXPECT_EQ(credit_is_noncommercial({"T", "A", std::nullopt, std::string(licence)}), nc) << licence;
  }
}

TEST_F(AudioPanelRules, MicrophoneModeAndRelinkAreOneStepEach) {
  audio().microphoneAudioPreset = "studio";
  set_microphone_mode(editor, 0);
  EXPECT_EQ(audio().microphoneAudioPreset, "voice");
  EXPECT_EQ(editor.undo_history.size(), 1u);

  project::AudioClip clip;
  clip.id = "clip-1";
  clip.sourceEndMs = 500;
  project::write_scene_audio_clips(scene(), std::vector<project::AudioClip>{clip});
  editor_after_edit(editor);
  EXPECT_EQ(audio_track_state(editor), AudioTrackState::EditedSeparately);
  editor.selected_audio_clip = "clip-1";
  relink_audio_to_video(editor);
  EXPECT_FALSE(editor.selected_audio_clip);
  EXPECT_FALSE(project::read_scene_audio_clips(scene()));
  EXPECT_EQ(audio_track_state(editor), AudioTrackState::FollowsVideo);
  editor_undo(editor);
  ASSERT_TRUE(project::read_scene_audio_clips(scene()));
  EXPECT_EQ(project::read_scene_audio_clips(scene())->front().id, "clip-1");
}

TEST_F(AudioPanelRules, AChosenTrackIsAudibleAndPlaysFromItsPart) {
  struct Case {
    double volume;
    double expected;
  };
  for (const Case c : {Case{0.1, 0.3}, Case{0.2, 0.2}, Case{0.9, 0.9}}) {
    audio().backgroundAudioVolume = c.volume;
    audio().muteBackgroundAudio = true;
    editor.playing = false;
    ASSERT_TRUE(choose_background_track(editor, std::nullopt, "calm/Morning-Ab12Cd.mp3"));
    EXPECT_DOUBLE_EQ(audio().backgroundAudioVolume, c.expected);
    EXPECT_FALSE(audio().muteBackgroundAudio);
    EXPECT_EQ(audio().backgroundAudioFileName, "calm/Morning-Ab12Cd.mp3");
    EXPECT_TRUE(editor.playing);
  }
  EXPECT_EQ(editor.notice->text, "Background music: Morning");

  // Parts that start after the playhead: the playhead goes to the first.
  with_music("old.mp3", std::vector{part("a", 600, 200), part("b", 400, 100)});
  project::MusicClip own = part("c", 900, 50);
  own.fileName = "own.mp3";
  project::write_scene_music_clips(scene(), std::vector{part("a", 600, 200), part("b", 400, 100), own});
  editor.playing = false;
  editor.playhead_ms = 100;
  ASSERT_TRUE(choose_background_track(editor, std::nullopt, "jamendo_5.mp3"));
  EXPECT_DOUBLE_EQ(editor.playhead_ms, 400);
  EXPECT_TRUE(editor.playing);
  EXPECT_EQ(editor.notice->text, "Background music: jamendo_5 (its clip starts at 0:00)");
  const std::vector<project::MusicClip> chosen = stored().value_or(std::vector<project::MusicClip>{});
  EXPECT_EQ(chosen.size(), 3u);
  for (const project::MusicClip& clip : chosen) EXPECT_FALSE(clip.fileName) << clip.id;

  // Inside a part the playhead stays; past every part it goes to the first.
  editor.playhead_ms = 650;
  choose_background_track(editor, std::nullopt, "x.mp3");
  EXPECT_DOUBLE_EQ(editor.playhead_ms, 650);
  EXPECT_EQ(editor.notice->text, "Background music: x");
  editor.playhead_ms = 960;
  choose_background_track(editor, std::nullopt, "x.mp3");
  EXPECT_DOUBLE_EQ(editor.playhead_ms, 400);
}

TEST_F(AudioPanelRules, APartGetsItsOwnTrackMuteAndVolume) {
  with_music("song.mp3");
  // The implicit part over the whole video.
  editor.selected_music_clip = "music";
  std::optional<project::MusicClip> implicit = selected_music_part(editor);
  ASSERT_TRUE(implicit);
  audio().backgroundAudioVolume = 0.4;
  EXPECT_DOUBLE_EQ(part_volume_shown(editor, *implicit), 0.4);
  ASSERT_TRUE(write_part_volume(editor, "music", 0.7));
  ASSERT_TRUE(stored());
  ASSERT_EQ(stored()->size(), 1u);
  EXPECT_EQ(stored()->front().volume, 0.7);

  with_music("song.mp3");
  editor_after_edit(editor);
  project::write_scene_music_clips(scene(), std::nullopt);
  set_part_muted(editor, "music", true);
  ASSERT_TRUE(stored());
  ASSERT_EQ(stored()->size(), 1u);
  EXPECT_TRUE(stored()->front().muted);
  EXPECT_EQ(editor.undo_history.size(), 1u);

  with_music("song.mp3", std::vector{part("a", 0, 300), part("b", 300, 300)});
  EXPECT_FALSE(selected_music_part(editor)) << "no part is named music now";
  EXPECT_EQ(current_track_name(editor, std::nullopt), "song.mp3");
  editor.selected_music_clip = "b";
  const std::optional<project::MusicClip> b = selected_music_part(editor);
  EXPECT_EQ(current_track_name(editor, b), std::nullopt) << "a part without a file of its own";
  ASSERT_TRUE(choose_background_track(editor, std::string("b"), "other.mp3"));
  EXPECT_EQ(stored()->at(1).fileName, "other.mp3");
  EXPECT_FALSE(stored()->at(0).fileName);
  EXPECT_EQ(audio().backgroundAudioFileName, "song.mp3");
  EXPECT_EQ(editor.undo_history.size(), 1u);

  // A part that is gone takes nothing and records no step.
  EXPECT_FALSE(choose_background_track(editor, std::string("gone"), "x.mp3"));
  EXPECT_FALSE(write_part_volume(editor, "gone", 0.5));
  set_part_muted(editor, "gone", true);
  EXPECT_EQ(editor.undo_history.size(), 1u);

  // The project-wide volume takes every part's own volume away.
  project::MusicClip loud = part("a", 0, 300);
  loud.volume = 0.9;
  with_music("song.mp3", std::vector{loud, part("b", 300, 300)});
  write_background_volume(editor, 0.25);
  const std::vector<project::MusicClip> following = stored().value_or(std::vector<project::MusicClip>{});
  EXPECT_EQ(following.size(), 2u);
  for (const project::MusicClip& clip : following) EXPECT_FALSE(clip.volume) << clip.id;
  EXPECT_DOUBLE_EQ(audio().backgroundAudioVolume, 0.25);
}

TEST_F(AudioPanelRules, NoneRemovesThePartOrAllTheMusic) {
  with_music("song.mp3", std::vector{part("a", 0, 300), part("b", 300, 300)});
  editor.selected_music_clip = "a";
  clear_background_choice(editor, true);
  ASSERT_TRUE(stored());
  ASSERT_EQ(stored()->size(), 1u);
  EXPECT_EQ(stored()->front().id, "b");
  EXPECT_EQ(audio().backgroundAudioFileName, "song.mp3");
  clear_background_choice(editor, false);
  EXPECT_FALSE(audio().backgroundAudioFileName);
  EXPECT_TRUE(engine::project_music_clips(project(), editor.session.segments).empty());
  EXPECT_EQ(editor.undo_history.size(), 2u);
}

TEST_F(AudioPanelRules, CreditsAndAddedFilesStayInsideThePackage) {
  const fs::path assets = editor.package_path() / "assets";
  fs::create_directories(assets);
  ASSERT_TRUE(core::atomic_write(assets / "song.credit.json",
                               library::track_credit_text({"Song", "Ann", std::nullopt, std::nullopt})));
  ASSERT_TRUE(core::atomic_write(editor.package_path() / "outside.credit.json",
                               library::track_credit_text({"Out", "Eve", std::nullopt, std::nullopt})));
  EXPECT_EQ(current_track_credit(assets, "song.mp3")->artist, "Ann");
  EXPECT_FALSE(current_track_credit(assets, "../outside.mp3"));
  EXPECT_FALSE(current_track_credit(assets, "none.mp3"));

  const fs::path source = shell.folder / "Picked Song.m4a";
  media::testing_support::make_media(
      {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", source.string()});
  platform::FakeDialogs dialogs;
  dialogs.answers.push_back(std::optional(source));
  EXPECT_EQ(add_background_audio_file(editor, dialogs), "Picked Song.m4a");
  ASSERT_EQ(dialogs.file_dialogs.size(), 1u);
  ASSERT_EQ(dialogs.file_dialogs[0].filters.size(), 1u);
  EXPECT_EQ(dialogs.file_dialogs[0].filters[0].name, "Audio");
  EXPECT_EQ(dialogs.file_dialogs[0].filters[0].extensions,
            (std::vector<std::string>{"mp3", "m4a", "wav", "aac", "mp4"}));
  EXPECT_EQ(add_background_audio_file(editor, dialogs), std::nullopt) << "cancelled";

  // A package that went gets nothing, not a new folder.
  testing::remove_open_package(editor.package_path());
  dialogs.answers.push_back(std::optional(source));
  EXPECT_EQ(add_background_audio_file(editor, dialogs), std::nullopt);
  EXPECT_FALSE(fs::exists(editor.package_path()));
}

// A file that cannot be played is refused as it is picked, with a sentence
// that names it, instead of being accepted and failing every export after.
TEST_F(AudioPanelRules, AFileThatCannotBePlayedIsRefusedWhenItIsPicked) {
  const fs::path noise = shell.folder / "Noise.mp3";
  std::string bytes(200'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919 + i / 13) & 0xff);
  ASSERT_TRUE(core::atomic_write(noise, bytes));
  const fs::path empty = shell.folder / "Empty.wav";
  ASSERT_TRUE(core::atomic_write(empty, ""));
  for (const fs::path& file : {noise, empty}) {
    platform::FakeDialogs dialogs;
    dialogs.answers.push_back(std::optional(file));
    EXPECT_EQ(add_background_audio_file(editor, dialogs), std::nullopt) << file;
    ASSERT_TRUE(editor.notice) << file;
    EXPECT_EQ(editor.notice->text, "“" + file.filename().string() +
                                       "” cannot be used as background audio: it is not a sound file Kestrova can "
                                       "play. Pick another file.");
    EXPECT_FALSE(fs::exists(editor.package_path() / "assets" / file.filename())) << file;
  }
}

}  // namespace
}  // namespace kr::app
