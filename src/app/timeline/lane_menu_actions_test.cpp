#include "app/timeline/lane_menu_actions.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_lanes.hpp"
#include "engine/timeline.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/testing/editing_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/timeline/lane_menu_test_support.hpp"

namespace kr::app {
namespace {

using testing::EditingEditor;
using testing::lane_menu_text;
using testing::written;

engine::VoiceOverPlacement placement_of(EditorState& editor, const std::string& id) {
  for (const engine::VoiceOverPlacement& p :
       engine::voice_over_placements(editor.session.package.project.scenes.front(), editor.session.segments)) {
    if (p.id == id) return p;
  }
  ADD_FAILURE() << "no placement " << id;
  return {};
}

std::string notice(EditorState& editor) { return editor.notice ? editor.notice->text : ""; }

TEST(VoiceOverMenu, RowsFollowTheTakeAndThePlayhead) {
  EditingEditor f;
  EditorState& e = f.editor();
  const engine::VoiceOverPlacement m = placement_of(e, "m");
  const std::string tail = " | [moves] | - | Mute voice-over | [Volume] | Move to playhead | - | Delete voice-over";
  struct Case {
    const char* what;
    double playhead;
    bool muted;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"at the start: enabled", m.output_start_ms, false, "Split here | Split at playhead(S)" + tail},
      {"inside", m.output_start_ms + 700, false, "Split here | Split at playhead(S)" + tail},
      {"at the end: disabled, no hover", m.output_end_ms, false, "Split here | ~Split at playhead" + tail},
      {"before it", m.output_start_ms - 1, false, "Split here | ~Split at playhead" + tail},
      {"muted", m.output_start_ms, true,
       "Split here | Split at playhead(S) | [moves] | - | Unmute voice-over | [Volume] | Move to playhead | - | "
       "Delete voice-over"},
  };
  for (const Case& c : cases) {
    e.playhead_ms = c.playhead;
    for (project::VoiceOver& v : f.first_scene().voiceOvers) v.isDisabled = c.muted && v.id == "m";
    EXPECT_EQ(lane_menu_text(voice_over_menu_rows(e, "m")), c.expected) << c.what;
  }
  EXPECT_NE(lane_menu_text(voice_over_menu_rows(e, "b")).find(" | ~[moves] | "), std::string::npos)
      << "a take on the top lane cannot move up";
  EXPECT_TRUE(voice_over_menu_rows(e, "gone").empty()) << "a take that vanished leaves an empty menu";
}

TEST(VoiceOverMenu, SplitsActAtTheRightClickTimeAndRefuseAtTheStart) {
  EditingEditor f;
  EditorState& e = f.editor();
  const engine::VoiceOverPlacement m = placement_of(e, "m");
  // At the take's start nothing would remain on the left.
  e.playhead_ms = m.output_start_ms;
  run_voice_over_menu_action(e, "m", 0, LaneMenuAction::SplitAtPlayhead);
  EXPECT_EQ(notice(e), "Move the playhead inside the voice-over to split it");
  EXPECT_TRUE(e.undo_history.empty());

  // Right-clicked 600 ms in, the playhead elsewhere: the split is at 600.
  e.playhead_ms = 0;
  run_voice_over_menu_action(e, "m", m.output_start_ms + 600, LaneMenuAction::SplitHere);
  EXPECT_EQ(notice(e), "Split voice-over");
  EXPECT_EQ(e.undo_history.size(), 1u);
  EXPECT_NEAR(placement_of(e, "m").output_end_ms, m.output_start_ms + 600, 1e-6);
}

TEST(VoiceOverMenu, EveryInlineEditIsOneStepAlsoWhenItChangesNothing) {
  EditingEditor f;
  EditorState& e = f.editor();
  const std::string before = written(e);
  struct Case {
    const char* what;
    std::function<void()> run;
    std::function<bool()> holds;
  };
  const std::vector<Case> cases = {
      {"mute", [&] { run_voice_over_menu_action(e, "m", 0, LaneMenuAction::ToggleMute); },
       [&] { return f.take_of("m").isDisabled; }},
      {"a volume unmutes", [&] { set_voice_over_volume(e, "m", 1.5); },
       [&] { return f.take_of("m").volume == 1.5 && !f.take_of("m").isDisabled; }},
      {"the volume it has", [&] { set_voice_over_volume(e, "m", 1.5); },
       [&] { return f.take_of("m").volume == 1.5; }},
      {"move to the playhead on the title card: its held time",
       [&] {
         e.playhead_ms = 6000;
         run_voice_over_menu_action(e, "m", 0, LaneMenuAction::MoveToPlayhead);
       },
       [&] {
         return f.take_of("m").sourceStartMs == engine::timeline_source_time(e.session.segments, 6000).value();
       }},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    cases[i].run();
    EXPECT_TRUE(cases[i].holds()) << cases[i].what;
    EXPECT_EQ(e.undo_history.size(), i + 1) << cases[i].what;
  }
  for (std::size_t i = 0; i < cases.size(); ++i) editor_undo(e);
  EXPECT_EQ(written(e), before);
}

TEST(LaneMenus, VolumeAndFadeTicks) {
  struct Case {
    double current;
    double choice;
    bool ticked;
  };
  for (const Case c : {Case{0.8, 0.75, false}, {0.8, 1, false}, {1.5, 1.5, true}, {1.5000000001, 1.5, true},
                       {0.0500005, 0.05, true}}) {
    EXPECT_EQ(menu_value_ticked(c.current, c.choice), c.ticked) << c.current << " " << c.choice;
  }
  for (const Case c : {Case{750, 500, false}, {750, 1000, false}, {1000, 1000, true}, {999.5, 1000, true},
                       {0, 0, true}}) {
    EXPECT_EQ(fade_ticked(c.current, c.choice), c.ticked) << c.current << " " << c.choice;
  }
}

TEST(MusicMenu, RowsForStoredGoneAndMutedMusic) {
  EditingEditor f;
  EditorState& e = f.editor();
  const std::string moves = "Split here | ~Split at playhead | [moves] | - | ";
  const std::string fades = "[Fade in] | [Fade out] | [note] | - | ";
  const std::string rest = " | [Volume] | - | Delete this part | Remove music";
  struct Case {
    const char* what;
    const char* id;
    double playhead;
    bool muted;
    std::string expected;
  };
  // The stored clip "s" plays from 1,000 to 6,000.
  const std::vector<Case> cases = {
      {"inside", "s", 1000, false, "Split here | Split at playhead(S) | [moves] | - | " + fades + "Mute music" + rest},
      {"at its end", "s", 6000, false, moves + fades + "Mute music" + rest},
      {"muted", "s", 2000, true, "Split here | Split at playhead(S) | [moves] | - | " + fades + "Unmute music" + rest},
      {"gone: no fades, no split at the playhead, no move up", "gone", 2000, false,
       "Split here | ~Split at playhead | ~[moves] | - | Mute music" + rest},
  };
  for (const Case& c : cases) {
    e.playhead_ms = c.playhead;
    e.session.package.project.config.audio.muteBackgroundAudio = c.muted;
    EXPECT_EQ(lane_menu_text(music_menu_rows(e, c.id)), c.expected) << c.what;
  }
}

TEST(MusicMenu, NeverSplitMusicTicksOneSecondAndItsFirstFadeStoresTheList) {
  EditingEditor f(false);
  EditorState& e = f.editor();
  ASSERT_FALSE(project::read_scene_music_clips(f.first_scene()));
  const std::optional<project::MusicClip> clip = find_music_clip(e, "music");
  ASSERT_TRUE(clip);
  EXPECT_TRUE(fade_ticked(clip->fadeInMs, 1000));
  EXPECT_TRUE(fade_ticked(clip->fadeOutMs, 1000));
  EXPECT_NE(lane_menu_text(music_menu_rows(e, "music")).find("[Fade in] | [Fade out]"), std::string::npos);

  set_music_fade(e, "music", FadeEdge::In, 0);
  const auto stored = project::read_scene_music_clips(f.first_scene());
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 1u);
  EXPECT_EQ((*stored)[0].id, "music");
  EXPECT_EQ((*stored)[0].fadeInMs, 0);
  EXPECT_EQ((*stored)[0].fadeOutMs, 1000);
  EXPECT_EQ(e.undo_history.size(), 1u);

  set_music_fade(e, "gone", FadeEdge::Out, 500);
  EXPECT_EQ(e.undo_history.size(), 1u) << "no clip with the id: no step";
}

TEST(MusicMenu, EditsAndRemovals) {
  struct Case {
    const char* what;
    std::function<void(EditingEditor&)> run;
    std::function<bool(EditingEditor&)> holds;
    const char* notice;
  };
  const auto audio = [](EditingEditor& f) -> project::AudioConfig& {
    return f.editor().session.package.project.config.audio;
  };
  const std::vector<Case> cases = {
      {"a fade of 750 set to 1 s",
       [](EditingEditor& f) {
         set_music_fade(f.editor(), "s", FadeEdge::Out, 750);
         set_music_fade(f.editor(), "s", FadeEdge::Out, 1000);
       },
       [](EditingEditor& f) { return find_music_clip(f.editor(), "s")->fadeOutMs == 1000; }, ""},
      {"mute, then a volume unmutes",
       [](EditingEditor& f) {
         run_music_menu_action(f.editor(), "s", 0, LaneMenuAction::ToggleMute);
         set_music_volume(f.editor(), 0.3);
       },
       [&](EditingEditor& f) { return audio(f).backgroundAudioVolume == 0.3 && !audio(f).muteBackgroundAudio; }, ""},
      {"deleting the only clip removes the music",
       [](EditingEditor& f) { run_music_menu_action(f.editor(), "s", 0, LaneMenuAction::Delete); },
       [&](EditingEditor& f) { return !audio(f).backgroundAudioFileName; }, "Removed background music"},
      {"remove music",
       [](EditingEditor& f) { run_music_menu_action(f.editor(), "s", 0, LaneMenuAction::RemoveMusic); },
       [&](EditingEditor& f) {
         return !audio(f).backgroundAudioFileName && !project::read_scene_music_clips(f.first_scene());
       },
       ""},
  };
  for (const Case& c : cases) {
    EditingEditor f;
    const std::string before = written(f.editor());
    c.run(f);
    EXPECT_TRUE(c.holds(f)) << c.what;
    EXPECT_EQ(f.notice(), c.notice) << c.what;
    while (!f.editor().undo_history.empty()) editor_undo(f.editor());
    EXPECT_EQ(written(f.editor()), before) << c.what;
  }
}

TEST(MusicMenu, MutedMusicReadsUnmuteOnEveryClip) {
  EditingEditor f;
  EditorState& e = f.editor();
  run_music_menu_action(e, "s", 3000, LaneMenuAction::SplitHere);
  ASSERT_EQ(notice(e), "Split music");
  run_music_menu_action(e, "s", 0, LaneMenuAction::ToggleMute);
  const auto clips = engine::project_music_clips(e.session.package.project, e.session.segments);
  ASSERT_EQ(clips.size(), 2u);
  for (const project::MusicClip& clip : clips) {
    EXPECT_NE(lane_menu_text(music_menu_rows(e, clip.id)).find("Unmute music"), std::string::npos) << clip.id;
  }
}

// The right click made the item the selection; a chapter selected before it
// stays, and Delete still removes the take or the clip.
TEST(LaneMenus, DeleteRemovesTheItemNotTheSelectedChapter) {
  for (const bool take : {true, false}) {
    EditingEditor f;
    EditorState& e = f.editor();
    e.selected_chapter = "ch";
    if (take) {
      run_voice_over_menu_action(e, "m", 0, LaneMenuAction::Delete);
      EXPECT_FALSE(find_voice_over(e, "m"));
      EXPECT_EQ(notice(e), "Removed voice-over");
    } else {
      run_music_menu_action(e, "s", 3000, LaneMenuAction::SplitHere);
      run_music_menu_action(e, "s", 0, LaneMenuAction::Delete);
      EXPECT_FALSE(find_music_clip(e, "s"));
      EXPECT_EQ(notice(e), "Removed music clip");
    }
    EXPECT_EQ(project::read_scene_chapters(f.first_scene()).size(), 1u) << take;
  }
}

TEST(ChapterMenus, RenameSelectsOnlyThatChapterAndShowsTheChaptersSection) {
  EditingEditor f;
  EditorState& e = f.editor();
  e.selected_chapter = "other";
  select_voice_over(e, "m");
  e.sidebar_open = false;
  e.sidebar_section = SidebarSection::Cursor;
  const std::string before = written(e);
  rename_chapter_in_sidebar(e, "ch");
  EXPECT_EQ(e.selected_chapter, "ch");
  EXPECT_FALSE(e.selected_voice_over) << "else the panel would let the chapter go";
  EXPECT_TRUE(e.sidebar_open);
  EXPECT_EQ(e.sidebar_section, SidebarSection::Chapters);
  EXPECT_TRUE(e.undo_history.empty());
  EXPECT_EQ(written(e), before);
}

}  // namespace
}  // namespace kr::app
