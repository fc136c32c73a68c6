#include "app/editor/timeline_commands.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/editing/audio_clips.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/voice_over/voice_over_test_support.hpp"

namespace kr::app {
namespace {

using testing::VoiceOverEditor;

// The fixture's ids, and "+" for one a split made.
std::string id_of(const std::string& id) {
  for (const char* known : {"c0", "c1", "a", "a2", "b", "b2", "m"}) {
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

TEST(TimelineCommands, ASplitTakeSelectsItsRightPart) {
  VoiceOverEditor f;
  split_voice_over_at_playhead(f.editor(), "m", 3700);
  ASSERT_EQ(f.first_scene().voiceOvers.size(), 6u);
  EXPECT_EQ(f.editor().selected_voice_over, f.first_scene().voiceOvers[5].id);
}

}  // namespace
}  // namespace kr::app
