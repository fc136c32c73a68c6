#include "app/timeline/cut_jump.hpp"

#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_test_support.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {
namespace {

using engine::testing::card_slice;
using engine::testing::video_slice;

// Cuts at 0, 4,000 and 10,000; the timeline ends at 12,000.
EditorState editor_with_cuts(std::vector<project::Slice> slices = {video_slice("a", 0, 4000),
                                                                   video_slice("b", 8000, 14000),
                                                                   card_slice("c", 14000, 2000)}) {
  session::EditSession session;
  session.segments = engine::timeline_segments(slices);
  return EditorState(std::move(session));
}

TEST(CutJump, GoesToTheNextCutMoreThanAMillisecondAway) {
  struct Case {
    const char* what;
    double playhead_ms;
    bool forward;
    std::optional<double> lands_at;
  };
  for (const Case& c : {
           Case{"forward half a millisecond before a cut skips it", 3999.5, true, 10000},
           Case{"forward from a cut goes to the next", 4000, true, 10000},
           Case{"forward from the last segment goes to the end", 11000, true, 12000},
           Case{"forward from the end", 12000, true, std::nullopt},
           Case{"backward inside the first segment goes to 0", 2000, false, 0},
           Case{"backward from just after a cut skips it", 4000.5, false, 0},
           Case{"backward from the end", 12000, false, 10000},
           Case{"backward from 0", 0, false, std::nullopt},
       }) {
    EditorState editor = editor_with_cuts();
    editor.playhead_ms = c.playhead_ms;
    EXPECT_EQ(nearest_segment_edge(editor, c.forward), c.lands_at.has_value()) << c.what;
    EXPECT_EQ(editor.playhead_ms, c.lands_at.value_or(c.playhead_ms)) << c.what;
  }
  EditorState empty = editor_with_cuts({});
  EXPECT_FALSE(nearest_segment_edge(empty, true));
  empty.playhead_ms = 300;
  EXPECT_TRUE(nearest_segment_edge(empty, false));
  EXPECT_EQ(empty.playhead_ms, 0);
}

TEST(CutJump, StopsPlaybackAndMovesThePlayer) {
  EditorState editor = editor_with_cuts();
  editor.playhead_ms = 5000;
  editor.playing = true;
  {
    std::lock_guard lock(editor.audio.player->mutex);
    audio::AudioPlayer& player = editor.audio.player->state;
    player.playing = true;
    player.seek(5000);
    player.play_anchor = audio::PlayerClock::now();
  }
  ASSERT_TRUE(nearest_segment_edge(editor, true));
  EXPECT_FALSE(editor.playing);
  std::lock_guard lock(editor.audio.player->mutex);
  const audio::AudioPlayer& player = editor.audio.player->state;
  EXPECT_FALSE(player.playing);
  EXPECT_EQ(player.position_ms(), 10000);
  EXPECT_FALSE(player.play_anchor.has_value());
}

TEST(CutJump, AJumpThatFindsNoCutLeavesPlaybackAlone) {
  EditorState editor = editor_with_cuts();
  editor.playhead_ms = 12000;
  editor.playing = true;
  editor.audio.player->state.playing = true;
  EXPECT_FALSE(nearest_segment_edge(editor, true));
  EXPECT_TRUE(editor.playing);
  EXPECT_TRUE(editor.audio.player->state.playing);
}

}  // namespace
}  // namespace kr::app
