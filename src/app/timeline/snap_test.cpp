#include "app/timeline/snap.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_test_support.hpp"

namespace kr::app {
namespace {

using engine::testing::video_slice;

// One pixel per second from x 12 on, over one long piece: 1,000 ms is 1 px.
const TimelineScale kScale{.origin_x = 0, .px_per_second = 1, .scroll_x = 0};
const TimelineAxis kFlat = timeline_axis(engine::timeline_segments(std::vector{video_slice("a", 0, 100000)}));

struct SnapCase {
  const char* what;
  std::vector<double> candidates;
  double playhead_ms;
  SnapResult expected;
};

TEST(Snapping, PicksTheFirstNearestEdgeAndThePlayheadOnlyWhenStrictlyNearer) {
  const double kFar = 90000;  // a playhead out of reach
  const std::vector<SnapCase> cases = {
      {"6.0 px snaps", {26000}, kFar, {true, 26000}},
      {"6.01 px does not", {26010}, kFar, {}},
      {"the nearer of two", {25000, 22000}, kFar, {true, 22000}},
      {"a tie keeps list order", {23000, 17000}, kFar, {true, 23000}},
      {"an edge beats the playhead at the same distance", {23000}, 17000, {true, 23000}},
      {"the playhead strictly nearer wins", {23000}, 19000, {true, 19000}},
      {"the playhead alone", {}, 24000, {true, 24000}},
      {"the playhead past an edge out of reach", {40000}, 15000, {true, 15000}},
      {"nothing in reach", {40000}, kFar, {}},
  };
  for (const SnapCase& c : cases) {
    const SnapResult r = snap_time_to_edges(c.candidates, c.playhead_ms, 20000, kScale, kFlat);
    EXPECT_EQ(r.snapped, c.expected.snapped) << c.what;
    if (c.expected.snapped) {
      EXPECT_EQ(r.time_ms, c.expected.time_ms) << c.what;
    }
  }
}

TEST(Snapping, ASpedUpPieceNeedsALowerZoomForTheSameGap) {
  // Output 0-5,000 plays source 0-10,000 at double speed; 5,000-10,000 normally.
  const TimelineAxis axis = timeline_axis(
      engine::timeline_segments(std::vector{video_slice("fast", 0, 10000, 0.5), video_slice("b", 10000, 15000)}));
  const std::vector<double> edge{1000};
  const std::vector<double> later_edge{9000};
  // 4,000 ms of output: 8 px on the fast piece, 4 px on the normal one.
  EXPECT_FALSE(snap_time_to_edges(edge, 1e9, 5000, kScale, axis).snapped);
  EXPECT_TRUE(snap_time_to_edges(later_edge, 1e9, 5000, kScale, axis).snapped);
  const TimelineScale half{.origin_x = 0, .px_per_second = 0.5f, .scroll_x = 0};
  EXPECT_TRUE(snap_time_to_edges(edge, 1e9, 5000, half, axis).snapped);
}

TEST(Snapping, MovedItemsFollowTheirOwnPolicyAndShiftTurnsSnappingOff) {
  // The item covers 20,000-30,000. Its start lies 3 px from 17,000, its end
  // 2 px from 32,000.
  const std::vector<double> edges{17000, 32000};
  const SnapTargets targets{edges, 90000, kScale, kFlat};
  SnapGuide guide;
  // A range snaps the nearer edge: its end.
  const std::optional<RangeEdgeSnap> range = snap_moved_range(targets, 20000, 30000, guide);
  ASSERT_TRUE(range);
  EXPECT_FALSE(range->start);
  EXPECT_EQ(range->time_ms, 32000);
  EXPECT_TRUE(guide.active);
  EXPECT_EQ(guide.x, 12 + 32);
  // A clip snaps its start whenever the start snaps.
  guide = {};
  EXPECT_EQ(snap_moved_clip(targets, 20000, 10000, guide), 17000);
  EXPECT_EQ(guide.x, 12 + 17);
  // Only the end in reach: both put the end on it.
  guide = {};
  EXPECT_EQ(snap_moved_clip(targets, 24000, 10000, guide), 22000);
  EXPECT_EQ(guide.x, 12 + 32);
  // Equal distances: the range's start wins.
  const std::vector<double> even{18000, 32000};
  const std::optional<RangeEdgeSnap> tie = snap_moved_range({even, 90000, kScale, kFlat}, 20000, 30000, guide);
  ASSERT_TRUE(tie);
  EXPECT_TRUE(tie->start);
  EXPECT_EQ(tie->time_ms, 18000);
  // An edge that does not move (a trim's other edge) never snaps.
  const std::optional<RangeEdgeSnap> trim = snap_moved_range(targets, std::nullopt, 30000, guide);
  ASSERT_TRUE(trim);
  EXPECT_FALSE(trim->start);
  EXPECT_FALSE(snap_moved_range(targets, 50000, std::nullopt, guide)) << "nothing in reach of the start alone";
  // Nothing in reach leaves the time and the guide as they were.
  guide = {};
  EXPECT_EQ(snap_edge(targets, 50000, guide), 50000);
  EXPECT_FALSE(guide.active);
  EXPECT_EQ(snap_edge(targets, 18000, guide), 17000);
  // Shift: no snap, and the guide goes dark.
  const SnapTargets shifted{edges, 90000, kScale, kFlat, true};
  EXPECT_EQ(snap_edge(shifted, 18000, guide), 18000);
  EXPECT_FALSE(guide.active);
  guide.active = true;
  EXPECT_FALSE(snap_moved_range(shifted, 20000, 30000, guide));
  EXPECT_FALSE(guide.active);
  EXPECT_EQ(snap_moved_clip(shifted, 20000, 10000, guide), 20000);
}

TEST(Snapping, AudioDragsSnapToCutsTheEndAndEveryOtherLaneItem) {
  const engine::SegmentList segments =
      engine::timeline_segments(std::vector{video_slice("a", 0, 4000), video_slice("b", 6000, 8000, 2)});
  engine::LaneItem clip;
  clip.id = "clip";
  clip.outputStartMs = 500;
  clip.sourceStartMs = 1000;
  clip.sourceEndMs = 2000;
  clip.speed = 2;
  engine::LaneItem take = clip;
  take.id = "vo:take";
  take.outputStartMs = 7000;
  take.sourceStartMs = 0;
  take.sourceEndMs = 3000;
  take.speed = 1;
  const std::vector<engine::LaneItem> items{clip, take};
  EXPECT_EQ(timeline_snap_times(segments, items, "vo:take"), (std::vector<double>{0, 4000, 8000, 500, 1000}));
  EXPECT_EQ(timeline_snap_times(segments, items, "clip"), (std::vector<double>{0, 4000, 8000, 7000, 10000}));
  EXPECT_EQ(timeline_snap_times({}, {}, ""), (std::vector<double>{0}));
}

}  // namespace
}  // namespace kr::app
