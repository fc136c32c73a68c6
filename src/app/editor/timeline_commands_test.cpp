#include "app/editor/timeline_commands.hpp"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "project/editing/audio_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/testing/editing_test_support.hpp"
#include "app/editor/editor_edit.hpp"

namespace kr::app {
namespace {

using testing::EditingEditor;
using testing::VoiceOverEditor;
using testing::written;

// The fixture's ids, and "+" for one a split made.
std::string id_of(const std::string& id) {
  for (const char* known : {"c0", "c1", "a", "a2", "b", "b2", "m", "s", "music"}) {
    if (id == known) return id;
  }
  return "+";
}

// Each clip as "id@lane:start-end".
std::string clips_of(VoiceOverEditor& f) {
  std::string text;
  for (const project::AudioClip& c : f.clips()) {
    text += id_of(c.id) + "@" + std::to_string(c.layer) + ":" + std::to_string(int(c.outputStartMs)) + "-" +
            std::to_string(int(project::audio_clip_output_end(c))) + " ";
  }
  return text;
}

std::string take_ids(VoiceOverEditor& f) {
  std::string text;
  for (const project::VoiceOver& v : f.first_scene().voiceOvers) text += id_of(v.id) + " ";
  return text;
}

// Every command takes at most one undo step, and undo gives back the
// project as it was.
TEST(TimelineCommands, EachChangeIsOneUndoStep) {
  const std::string clips_before = "c0@0:0-4000 c1@1:1000-3000 ";
  struct Case {
    const char* what;
    std::function<void(EditorState&)> run;
    std::function<std::string(VoiceOverEditor&)> result;
    std::string expected;
    const char* notice;
    std::size_t steps;
  };
  const std::vector<Case> cases = {
      {"split to a new layer: the right part goes below the clip's lane and the one under it",
       [](EditorState& e) { split_audio_clip_at_playhead(e, "c0", 2500, true); }, clips_of,
       "c0@0:0-2500 +@2:2500-4000 c1@1:1000-3000 ", "Split audio — right part moved to the layer below", 1},
      {"split on its own lane", [](EditorState& e) { split_audio_clip_at_playhead(e, "c1", 2000, false); },
       clips_of, "c0@0:0-4000 c1@1:1000-2000 +@1:2000-3000 ", "Split audio", 1},
      {"too close to the edge", [](EditorState& e) { split_audio_clip_at_playhead(e, "c1", 1040, true); },
       clips_of, clips_before, "Too close to the clip edge to split", 1},
      {"the selected clip under the playhead",
       [](EditorState& e) {
         e.selected_audio_clip = "c1";
         e.playhead_ms = 1500;
         split_at_playhead(e);
       },
       clips_of, "c0@0:0-4000 c1@1:1000-1500 +@1:1500-3000 ", "Split audio", 1},
      // The takes share the lanes, so a moved clip takes the nearest start
      // where it overlaps none of them.
      {"move down", [](EditorState& e) { move_item_to_adjacent_layer(e, "c1", +1); }, clips_of,
       "c0@0:0-4000 c1@2:3000-5000 ", "Moved to layer 3", 1},
      {"move up", [](EditorState& e) { move_item_to_adjacent_layer(e, "c1", -1); }, clips_of,
       "c0@0:0-4000 c1@0:6000-8000 ", "Moved to layer 1", 1},
      // The row keeps "Move up" off there; the command keeps the clip in place.
      {"move up from the top lane", [](EditorState& e) { move_item_to_adjacent_layer(e, "c0", -1); }, clips_of,
       clips_before, "Moved to layer 1", 1},
      {"too close to the start by 50 ms", [](EditorState& e) { split_audio_clip_at_playhead(e, "c0", 50, false); },
       clips_of, clips_before, "Too close to the clip edge to split", 1},
      {"just past 50 ms from the start", [](EditorState& e) { split_audio_clip_at_playhead(e, "c0", 50.1, false); },
       clips_of, "c0@0:0-50 +@0:50-4000 c1@1:1000-3000 ", "Split audio", 1},
      {"move an unknown item", [](EditorState& e) { move_item_to_adjacent_layer(e, "zz", +1); }, clips_of,
       clips_before, "No room on the layer below", 1},
      {"delete the selected clip",
       [](EditorState& e) {
         e.selected_audio_clip = "c0";
         delete_selection(e);
       },
       clips_of, "c1@0:1000-3000 ", "Removed audio clip", 1},
      {"delete the selected take",
       [](EditorState& e) {
         e.selected_voice_over = "b";
         delete_selection(e);
       },
       take_ids, "a a2 b2 m ", "Removed voice-over", 1},
      {"split the selected take at the playhead",
       [](EditorState& e) {
         e.selected_voice_over = "m";
         e.playhead_ms = 3700;
         split_at_playhead(e);
       },
       take_ids, "a a2 b b2 m + ", "Split voice-over", 1},
      {"a take split too near its end", [](EditorState& e) { split_voice_over_at_playhead(e, "m", 4400); },
       take_ids, "a a2 b b2 m ", "Move the playhead inside the voice-over to split it", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VoiceOverEditor f;
    const std::string clips = clips_of(f);
    const std::string takes = take_ids(f);
    ASSERT_EQ(clips, clips_before);
    c.run(f.editor());
    EXPECT_EQ(c.result(f), c.expected);
    ASSERT_TRUE(f.editor().notice);
    EXPECT_EQ(f.editor().notice->text, c.notice);
    EXPECT_EQ(f.editor().undo_history.size(), c.steps);
    editor_undo(f.editor());
    EXPECT_EQ(clips_of(f), clips);
    EXPECT_EQ(take_ids(f), takes);
  }
}

TEST(TimelineCommands, MusicSplitsKeepTwoHundredMillisecondsEachSide) {
  struct Case {
    double t;
    const char* music;
    const char* notice;
    std::size_t steps;
  };
  const std::vector<Case> cases = {
      {1200, "s:1000+200 +:1200+4800 ", "Split music", 1},
      {1199.9, "s:1000+5000 ", "Move the playhead inside the music clip to split it", 0},
      {5800, "s:1000+4800 +:5800+200 ", "Split music", 1},
      {5800.1, "s:1000+5000 ", "Move the playhead inside the music clip to split it", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EditingEditor f;
    const std::string before = written(f.editor());
    split_music_at_playhead(f.editor(), "s", c.t);
    EXPECT_EQ(f.music(), c.music);
    EXPECT_EQ(f.notice(), c.notice);
    EXPECT_EQ(f.editor().undo_history.size(), c.steps);
    if (c.steps == 0) continue;
    EXPECT_EQ(f.editor().selected_music_clip, (*project::read_scene_music_clips(f.first_scene()))[1].id);
    editor_undo(f.editor());
    EXPECT_EQ(written(f.editor()), before);
  }
}

TEST(TimelineCommands, TheDerivedMusicSplitsIntoTwoStoredClipsAndTheNextSplitCutsTheRightPart) {
  EditingEditor f(false);
  ASSERT_EQ(f.music(), "music:0+14000 ");
  f.editor().selected_music_clip = "music";
  f.editor().playhead_ms = 4000;
  split_at_playhead(f.editor());
  EXPECT_EQ(f.notice(), "Split music");
  const auto stored = project::read_scene_music_clips(f.first_scene());
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 2u);
  EXPECT_EQ(f.editor().session.package.project.config.audio.backgroundAudioFileName, "song.mp3");
  EXPECT_EQ(f.editor().selected_music_clip, (*stored)[1].id);
  f.editor().playhead_ms = 7000;
  split_at_playhead(f.editor());
  EXPECT_EQ(f.music(), "music:0+4000 +:4000+3000 +:7000+7000 ");
  EXPECT_EQ(f.editor().undo_history.size(), 2u);
}

// Splitting the recording, and where a selected item lets it through.
TEST(TimelineCommands, RecordingSplitsTakeAStepOnlyWhenASliceSplits) {
  struct Case {
    const char* what;
    std::function<void(EditorState&)> select;
    double t;
    std::size_t slices;
    const char* notice;
    std::size_t steps;
  };
  const std::vector<Case> cases = {
      // The take "m" plays from 3,000 to 4,500 ms: its end is not in it.
      {"at the selected take's end", [](EditorState& e) { e.selected_voice_over = "m"; }, 4500, 4,
       "Split", 1},
      {"music selected elsewhere", [](EditorState& e) { e.selected_music_clip = "s"; }, 8500, 4, "Split", 1},
      {"on the title card", [](EditorState&) {}, 6000, 3, "Move the playhead onto the recording to split it", 0},
      {"at a piece's start", [](EditorState&) {}, 8000.5, 3, "Too close to the clip edge to split", 0},
      {"at the video's start", [](EditorState&) {}, 0, 3, "Too close to the clip edge to split", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditingEditor f;
    const std::string before = written(f.editor());
    c.select(f.editor());
    f.editor().playhead_ms = c.t;
    split_at_playhead(f.editor());
    EXPECT_EQ(f.first_scene().slices.size(), c.slices);
    EXPECT_EQ(f.notice(), c.notice);
    EXPECT_EQ(f.editor().undo_history.size(), c.steps);
    editor_undo(f.editor());
    EXPECT_EQ(written(f.editor()), before);
  }
}

// Delete takes one kind a time, in a fixed order, each in one undo step.
TEST(TimelineCommands, DeleteRemovesOneKindAtATime) {
  EditingEditor f;
  EditorState& e = f.editor();
  const std::string before = written(e);
  e.selected_chapter = "ch";
  e.selected_music_clip = "s";
  e.selected_voice_over = "b";
  e.selected_audio_clip = "c1";
  e.selected_zoom = "z";
  e.selected_layer_item = "t";
  e.selected_cut = 2;
  std::vector<std::string> notices;
  for (int i = 0; i < 8; ++i) {
    delete_selection(e);
    notices.push_back(f.notice());
  }
  EXPECT_EQ(notices, (std::vector<std::string>{"Removed chapter", "Removed background music", "Removed voice-over",
                                               "Removed audio clip", "Removed zoom", "Removed", "Deleted clip",
                                               "Deleted clip"}));
  EXPECT_TRUE(project::read_scene_chapters(f.first_scene().extra, f.first_scene().id).empty());
  EXPECT_FALSE(e.session.package.project.config.audio.backgroundAudioFileName);
  EXPECT_FALSE(project::read_scene_music_clips(f.first_scene()));
  EXPECT_TRUE(f.first_scene().zooms.empty());
  EXPECT_EQ(f.first_scene().slices.size(), 2u);  // the card and one piece
  EXPECT_EQ(e.undo_history.size(), 7u);
  for (int i = 0; i < 7; ++i) editor_undo(e);
  EXPECT_EQ(written(e), before);
}

TEST(TimelineCommands, DeletingACut) {
  {
    SCOPED_TRACE("the card goes, even beside the only other piece");
    EditingEditor f;
    f.editor().selected_cut = 2;
    delete_selection(f.editor());
    ASSERT_EQ(f.first_scene().slices.size(), 2u);
    f.editor().selected_cut = 1;
    delete_selection(f.editor());
    EXPECT_EQ(f.notice(), "Removed the title card");
    EXPECT_EQ(f.first_scene().slices.size(), 1u);
    SCOPED_TRACE("the only piece stays and the cut is no longer selected");
    f.editor().selected_cut = 0;
    delete_selection(f.editor());
    EXPECT_EQ(f.first_scene().slices.size(), 1u);
    EXPECT_FALSE(f.editor().selected_cut);
    EXPECT_EQ(f.editor().undo_history.size(), 2u);
  }
  {
    SCOPED_TRACE("one of two stored music clips");
    EditingEditor f;
    split_music_at_playhead(f.editor(), "s", 3000);
    f.editor().selected_music_clip = "s";
    delete_selection(f.editor());
    EXPECT_EQ(f.notice(), "Removed music clip");
    EXPECT_EQ(f.music(), "+:3000+3000 ");
    EXPECT_TRUE(f.editor().session.package.project.config.audio.backgroundAudioFileName);
  }
  {
    SCOPED_TRACE("the derived music clip takes the music with it");
    EditingEditor f(false);
    f.editor().selected_music_clip = "music";
    delete_selection(f.editor());
    EXPECT_EQ(f.notice(), "Removed background music");
    EXPECT_EQ(f.music(), "");
    EXPECT_EQ(f.editor().undo_history.size(), 1u);
  }
}

TEST(TimelineCommands, ClipSpeedIsClampedAndReportedAsAsked) {
  for (const auto& [asked, stored, notice] : std::vector<std::tuple<double, double, std::string>>{
           {20, 16, "Audio clip speed 20×"}, {2, 2, "Audio clip speed 2×"}, {0.75, 0.75, "Audio clip speed 0.75×"},
           {0.1, 0.25, "Audio clip speed 0.1×"}}) {
    SCOPED_TRACE(asked);
    VoiceOverEditor f;
    const std::string before = written(f.editor());
    set_clip_speed(f.editor(), "c1", asked);
    EXPECT_EQ(f.clips()[1].speed, stored);
    EXPECT_EQ(f.editor().notice->text, notice);
    EXPECT_EQ(project::audio_clip_output_end(f.clips()[1]), 1000 + 2000 / stored);
    editor_undo(f.editor());
    EXPECT_EQ(written(f.editor()), before);
  }
}

TEST(TimelineCommands, ASplitTakeSelectsItsRightPart) {
  VoiceOverEditor f;
  split_voice_over_at_playhead(f.editor(), "m", 3700);
  ASSERT_EQ(f.first_scene().voiceOvers.size(), 6u);
  EXPECT_EQ(f.editor().selected_voice_over, f.first_scene().voiceOvers[5].id);
}

}  // namespace
}  // namespace kr::app
