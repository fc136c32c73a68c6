// The clip menu's rows and actions on a real package: which rows show and
// are enabled, each action's edit, undo step and notice, the mended split
// that splits nothing, the speed submenu keeping the playhead's moment and
// the lane-move row's enabling.

#include "app/timeline/clip_menu_actions.hpp"

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/number_text.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/testing/clip_menu_test_support.hpp"

namespace kr::app {
namespace {

using engine::testing::card_slice;
using engine::testing::video_slice;
using testing::ClipMenuEditor;

project::Slice with_flags(project::Slice slice) {
  slice.hideCursor = true;
  return slice;
}

TEST(ClipMenuRows, ShowAndEnableByTheClipAndItsNeighbours) {
  ClipMenuEditor f;
  const std::string head = "Add title card before | Add title card after | - | Detach audio | - | Split here | [T] | ";
  struct Case {
    std::vector<project::Slice> slices;
    std::size_t index;
    std::string rows;
  };
  const std::vector<Case> cases{
      // One recording clip and a card: nothing to delete, merge or reset.
      {{video_slice("a", 0, 8000), card_slice("c", 8000, 2000)},
       0,
       head + "~Delete | Speed (1×) | Hide cursor | Disable smooth cursor | - | ~Merge with next | ~Reset trim"},
      {{video_slice("a", 0, 8000), card_slice("c", 8000, 2000)}, 1, "[T] | - | Delete title card"},
      // Two clips continuing each other, the second at 1.5×.
      {{video_slice("a", 0, 3000), video_slice("b", 3000, 8000, 1 / 1.5)},
       0,
       head + "Delete | Speed (1×) | Hide cursor | Disable smooth cursor | - | Merge with next | ~Reset trim"},
      {{video_slice("a", 0, 3000), video_slice("b", 3000, 8000, 1 / 1.5)},
       1,
       head + "Delete | Speed (1.5×) | Hide cursor | Disable smooth cursor | - | ~Merge with next | ~Reset trim"},
      // A 1 ms gap neither merges nor counts as continuing.
      {{video_slice("a", 0, 3000), video_slice("b", 3001, 8000)},
       0,
       head + "Delete | Speed (1×) | Hide cursor | Disable smooth cursor | - | ~Merge with next | Reset trim"},
      // Trimmed at both ends, cursor hidden.
      {{with_flags(video_slice("a", 500, 3000))},
       0,
       head + "~Delete | Speed (1×) | *Hide cursor | Disable smooth cursor | - | ~Merge with next | Reset trim"},
      {{video_slice("a", 0, 8000)}, 1, ""},
  };
  for (const Case& c : cases) {
    f.set_slices(c.slices);
    EXPECT_EQ(f.rows(c.index), c.rows) << c.slices.size() << " slices, index " << c.index;
  }
}

TEST(ClipMenuRows, ARecordingWithoutSoundHasNoAudioRows) {
  ClipMenuEditor f(false);
  f.set_slices({video_slice("a", 0, 8000)});
  EXPECT_EQ(f.rows(0).substr(0, 77), "Add title card before | Add title card after | - | Split here | [T] | ~Delete");
}

TEST(ClipMenuActions, DetachThenRelinkTheRecordedAudio) {
  ClipMenuEditor f;
  f.set_slices({video_slice("a", 0, 3000), card_slice("c", 3000, 1000), video_slice("b", 3000, 8000)});
  EXPECT_TRUE(run_clip_menu_action(f.editor(), 0, 0, ClipMenuAction::DetachAudio));
  const auto clips = project::read_scene_audio_clips(f.scene());
  ASSERT_TRUE(clips);
  ASSERT_EQ(clips->size(), 2u) << "one clip per recording slice of the microphone";
  EXPECT_EQ((*clips)[1].outputStartMs, 4000) << "placed after the card";
  EXPECT_EQ(f.notice(), "Audio detached: edit it on its own track");
  EXPECT_NE(f.rows(0).find("| Relink audio to video |"), std::string::npos);

  f.editor().selected_audio_clip = (*clips)[0].id;
  f.editor().notice.reset();
  EXPECT_TRUE(run_clip_menu_action(f.editor(), 0, 0, ClipMenuAction::RelinkAudio));
  EXPECT_FALSE(project::read_scene_audio_clips(f.scene()));
  EXPECT_FALSE(f.editor().selected_audio_clip);
  EXPECT_FALSE(f.editor().notice) << "relinking shows no notice";
  EXPECT_EQ(f.editor().undo_history.size(), 2u);
}

TEST(ClipMenuActions, SplitHereSplitsAtTheMenuTimeOrTakesNoStep) {
  ClipMenuEditor f;
  f.set_slices({video_slice("a", 0, 8000)});
  const std::string before = f.written();
  for (double t : {0.5, 7999.5}) {
    EXPECT_FALSE(run_clip_menu_action(f.editor(), 0, t, ClipMenuAction::SplitHere));
    EXPECT_EQ(f.written(), before) << t;
    EXPECT_TRUE(f.editor().undo_history.empty()) << t;
    EXPECT_EQ(f.notice(), "Too close to the clip edge to split");
  }
  EXPECT_FALSE(run_clip_menu_action(f.editor(), 0, 2500, ClipMenuAction::SplitHere)) << "the menu stays open";
  ASSERT_EQ(f.slices().size(), 2u);
  EXPECT_EQ(f.slices()[0].sourceEndMs, 2500);
  EXPECT_EQ(f.slices()[1].sourceStartMs, 2500);
  EXPECT_EQ(f.notice(), "Split");
  EXPECT_EQ(f.editor().undo_history.size(), 1u);
}

TEST(ClipMenuActions, EditsOfTheSliceListEachOneStep) {
  ClipMenuEditor f;
  struct Case {
    std::vector<project::Slice> slices;
    ClipMenuAction action;
    bool closes;
    std::string notice;
    std::vector<std::pair<double, double>> ranges;  // source ranges after
  };
  const std::vector<Case> cases{
      {{video_slice("a", 0, 3000), video_slice("b", 3000, 8000)},
       ClipMenuAction::Delete, false, "Deleted clip", {{3000, 8000}}},
      {{video_slice("a", 0, 3000), video_slice("b", 3000.5, 8000)},
       ClipMenuAction::MergeWithNext, false, "Merged clips", {{0, 8000}}},
      {{video_slice("a", 500, 3000), video_slice("b", 5000, 8000)},
       ClipMenuAction::ResetTrim, false, "Trim reset", {{0, 5000}, {5000, 8000}}},
      {{video_slice("a", 500, 3000)}, ClipMenuAction::ResetTrim, false, "Trim reset", {{0, 8000}}},
  };
  for (const Case& c : cases) {
    f.set_slices(c.slices);
    f.editor().selected_cut = 0;
    const std::string before = f.written();
    EXPECT_EQ(run_clip_menu_action(f.editor(), 0, 1000, c.action), c.closes) << c.notice;
    EXPECT_EQ(f.notice(), c.notice);
    std::vector<std::pair<double, double>> ranges;
    for (const project::Slice& s : f.slices()) ranges.emplace_back(s.sourceStartMs, s.sourceEndMs);
    EXPECT_EQ(ranges, c.ranges) << c.notice;
    EXPECT_EQ(f.editor().selected_cut.has_value(), c.action != ClipMenuAction::Delete) << c.notice;
    ASSERT_EQ(f.editor().undo_history.size(), 1u) << c.notice;
    editor_undo(f.editor());
    EXPECT_EQ(f.written(), before) << c.notice;
  }
}

TEST(ClipMenuActions, TheCursorChecksFlipTheirFlag) {
  ClipMenuEditor f;
  f.set_slices({video_slice("a", 0, 8000)});
  EXPECT_FALSE(run_clip_menu_action(f.editor(), 0, 0, ClipMenuAction::HideCursor));
  EXPECT_FALSE(run_clip_menu_action(f.editor(), 0, 0, ClipMenuAction::SmoothCursor));
  EXPECT_TRUE(f.slices()[0].hideCursor);
  EXPECT_TRUE(f.slices()[0].disableSmoothMouseMovement);
  EXPECT_NE(f.rows(0).find("*Hide cursor | *Disable smooth cursor"), std::string::npos);
  EXPECT_FALSE(run_clip_menu_action(f.editor(), 0, 0, ClipMenuAction::HideCursor));
  EXPECT_FALSE(f.slices()[0].hideCursor);
  EXPECT_EQ(f.editor().undo_history.size(), 3u);
}

TEST(ClipMenuActions, TheCardsRowsAndAVanishedSlice) {
  ClipMenuEditor f;
  f.set_slices({video_slice("a", 0, 4000), card_slice("c", 4000, 2000), video_slice("b", 4000, 8000)});
  EXPECT_TRUE(run_clip_menu_action(f.editor(), 0, 0, ClipMenuAction::AddCardAfter));
  ASSERT_EQ(f.slices().size(), 4u);
  EXPECT_TRUE(f.slices()[1].krCard);
  EXPECT_TRUE(run_clip_menu_action(f.editor(), 2, 0, ClipMenuAction::DeleteCard));
  EXPECT_EQ(f.slices().size(), 3u);
  const std::size_t steps = f.editor().undo_history.size();
  EXPECT_TRUE(run_clip_menu_action(f.editor(), 9, 0, ClipMenuAction::Delete)) << "no such slice: the menu closes";
  EXPECT_EQ(f.editor().undo_history.size(), steps);
}

TEST(ClipMenuSpeed, StoresTheSpeedAndKeepsThePlayheadsMoment) {
  ClipMenuEditor f;
  f.set_slices({video_slice("a", 0, 4000, 1 / 1.5), video_slice("b", 4000, 8000)});
  // The playhead shows source 6,000, in the second clip.
  const double first_length = 4000 / 1.5;
  f.editor().playhead_ms = first_length + 2000;
  set_recording_clip_speed(f.editor(), 0, 2);
  EXPECT_EQ(f.slices()[0].timeScale, 0.5);
  EXPECT_EQ(f.editor().undo_history.size(), 1u);
  EXPECT_DOUBLE_EQ(f.editor().playhead_ms, 4000);
  {
    std::lock_guard lock(f.editor().audio.player->mutex);
    EXPECT_DOUBLE_EQ(f.editor().audio.player->state.position_ms(), 4000);
  }
  EXPECT_NE(f.rows(0).find("Speed (2×)"), std::string::npos);

  // The ticked speed changes nothing.
  set_recording_clip_speed(f.editor(), 0, 2);
  set_recording_clip_speed(f.editor(), 7, 3);
  EXPECT_EQ(f.editor().undo_history.size(), 1u);

  std::vector<std::string> labels;
  for (double speed : kClipSpeeds) labels.push_back(core::format_times(speed));
  EXPECT_EQ(labels, (std::vector<std::string>{"0.5×", "0.75×", "1×", "1.2×", "1.4×", "1.6×", "1.8×", "2×", "3×",
                                              "4×", "8×"}));
  for (double speed : kClipSpeeds) EXPECT_FALSE(clip_speed_ticked(1 / (1 / 1.5), speed)) << "1.5× ticks no row";
  EXPECT_TRUE(clip_speed_ticked(1 / (1 / 1.2), 1.2));
}

TEST(LaneMoveRows, MovingUpNeedsAnItemBelowTheTopLane) {
  ClipMenuEditor f;
  f.set_slices({video_slice("a", 0, 4000), video_slice("b", 4000, 8000)});
  EXPECT_FALSE(lane_item_can_move_up(f.editor(), "nobody"));
  run_clip_menu_action(f.editor(), 0, 0, ClipMenuAction::DetachAudio);
  const std::string id = project::read_scene_audio_clips(f.scene())->back().id;
  EXPECT_FALSE(lane_item_can_move_up(f.editor(), id)) << "on the top lane";
  move_item_to_adjacent_layer(f.editor(), id, 1);
  EXPECT_TRUE(lane_item_can_move_up(f.editor(), id));
}

}  // namespace
}  // namespace kr::app
