#include "app/timeline/audio_clip_menu_actions.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/timeline/scene_lists.hpp"
#include "app/testing/editing_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/testing/clip_menu_test_support.hpp"
#include "app/timeline/lane_menu_test_support.hpp"

namespace kr::app {
namespace {

using project::AudioTrackKind;
using testing::VoiceOverEditor;
using testing::lane_menu_text;
using testing::written;

TEST(TrackLanesMenu, RowsFollowTheTracksAndTheDetachedList) {
  struct Case {
    std::vector<AudioTrackKind> sources;
    bool detached;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{}, false, "Record voice-over at playhead…"},
      {{AudioTrackKind::Microphone}, false, "Record voice-over at playhead… | Detach audio from video"},
      {{AudioTrackKind::Microphone, AudioTrackKind::SystemAudio}, true,
       "Record voice-over at playhead… | Relink audio to video"},
  };
  for (const Case& c : cases) EXPECT_EQ(lane_menu_text(track_lanes_menu_rows(c.sources, c.detached)), c.expected);

  // An empty list still counts as detached.
  testing::ClipMenuEditor f;
  EXPECT_FALSE(audio_detached(f.editor()));
  project::write_scene_audio_clips(f.scene(), std::vector<project::AudioClip>{});
  EXPECT_TRUE(audio_detached(f.editor()));
}

TEST(TrackLanesMenu, DetachMakesAClipPerPieceAndTrackMicrophoneFirstAndRelinkUndoes) {
  testing::ClipMenuEditor f;
  f.set_slices({engine::testing::video_slice("a", 0, 3000), engine::testing::card_slice("c", 3000, 1000),
                engine::testing::video_slice("b", 3000, 8000)});
  const std::string before = f.written();
  run_track_lanes_menu_action(f.editor(), {AudioTrackKind::Microphone, AudioTrackKind::SystemAudio},
                              LaneMenuAction::Detach);
  EXPECT_EQ(f.notice(), "Audio detached — split, move and trim it independently");
  const auto clips = project::read_scene_audio_clips(f.scene());
  ASSERT_TRUE(clips);
  ASSERT_EQ(clips->size(), 4u) << "two per recording piece, none for the card";
  for (std::size_t i = 0; i < 4; i += 2) {
    EXPECT_EQ((*clips)[i].track, AudioTrackKind::Microphone);
    EXPECT_EQ((*clips)[i + 1].track, AudioTrackKind::SystemAudio);
  }
  f.editor().selected_audio_clip = (*clips)[1].id;
  run_track_lanes_menu_action(f.editor(), {AudioTrackKind::Microphone}, LaneMenuAction::Relink);
  EXPECT_FALSE(project::read_scene_audio_clips(f.scene()));
  EXPECT_FALSE(f.editor().selected_audio_clip);
  EXPECT_EQ(f.editor().undo_history.size(), 2u);
  editor_undo(f.editor());
  editor_undo(f.editor());
  EXPECT_EQ(f.written(), before);
}

TEST(AudioClipMenu, RowsOfAClipOnEachLane) {
  VoiceOverEditor f;
  const std::string split = "Cut the clip and move the right-hand part one lane down, so the two parts can overlap";
  const std::string down = "Also: drag the clip down, or Alt+↓";
  const std::string tail = " | - | [Speed (1×)] | Mute | [Volume] | Delete audio clip | - | Relink audio to video";
  EXPECT_EQ(lane_menu_text(audio_clip_menu_rows(f.editor(), "c0")),
            "Split audio here | Split here to new layer(" + split + ") | Move to layer below(" + down + ") | "
            "~Move to layer above" + tail)
      << "lane 0: up disabled, without its hover";
  auto clips = f.clips();
  clips[1].speed = 1.5;
  clips[1].muted = true;
  project::write_scene_audio_clips(f.first_scene(), clips);
  EXPECT_EQ(lane_menu_text(audio_clip_menu_rows(f.editor(), "c1")),
            "Split audio here | Split here to new layer(" + split + ") | Move to layer below(" + down + ") | "
            "Move to layer above(Also: drag the clip up, or Alt+↑) | - | [Speed (1.5×)] | Unmute | [Volume] | "
            "Delete audio clip | - | Relink audio to video");
  EXPECT_TRUE(audio_clip_menu_rows(f.editor(), "gone").empty());
}

TEST(AudioClipMenu, EachActionIsOneStepAndUndoes) {
  struct Case {
    const char* what;
    std::function<void(EditorState&)> run;
    std::function<bool(VoiceOverEditor&)> holds;
    const char* notice;
  };
  const std::vector<Case> cases = {
      {"split at the right-click time, the playhead elsewhere",
       [](EditorState& e) {
         e.playhead_ms = 0;
         run_audio_clip_menu_action(e, "c0", 2500, LaneMenuAction::SplitHere);
       },
       [](VoiceOverEditor& f) { return f.clips().size() == 3 && f.clips()[0].sourceEndMs == 2500; }, "Split audio"},
      {"the ticked speed", [](EditorState& e) { set_clip_speed(e, "c0", 1); },
       [](VoiceOverEditor& f) { return f.clips()[0].speed == 1; }, "Audio clip speed 1×"},
      {"the ticked volume keeps the mute, no notice",
       [](EditorState& e) {
         run_audio_clip_menu_action(e, "c0", 0, LaneMenuAction::ToggleMute);
         set_audio_clip_volume(e, "c0", 1);
       },
       [](VoiceOverEditor& f) { return f.clips()[0].muted && f.clips()[0].volume == 1; }, ""},
      {"delete lets another selected clip go",
       [](EditorState& e) {
         e.selected_audio_clip = "c1";
         run_audio_clip_menu_action(e, "c0", 0, LaneMenuAction::Delete);
       },
       [](VoiceOverEditor& f) {
         return f.clips().size() == 1 && f.clips()[0].layer == 0 && !f.editor().selected_audio_clip;
       },
       "Removed audio clip"},
      {"relink",
       [](EditorState& e) {
         e.selected_audio_clip = "c1";
         run_audio_clip_menu_action(e, "c0", 0, LaneMenuAction::Relink);
       },
       [](VoiceOverEditor& f) { return f.clips().empty() && !f.editor().selected_audio_clip; }, ""},
  };
  for (const Case& c : cases) {
    VoiceOverEditor f;
    const std::string before = written(f.editor());
    c.run(f.editor());
    EXPECT_TRUE(c.holds(f)) << c.what;
    EXPECT_EQ(f.editor().notice ? f.editor().notice->text : "", c.notice) << c.what;
    const std::size_t steps = f.editor().undo_history.size();
    EXPECT_GE(steps, 1u) << c.what;
    for (std::size_t i = 0; i < steps; ++i) editor_undo(f.editor());
    EXPECT_EQ(written(f.editor()), before) << c.what;
  }
}

}  // namespace
}  // namespace kr::app
