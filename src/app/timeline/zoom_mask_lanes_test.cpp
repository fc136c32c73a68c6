// What the zoom and mask lanes show of each item: labels, dimming, the boxes
// of a range over cuts and cards, and which zoom label fits.

#include "app/timeline/zoom_mask_lanes.hpp"

#include <gtest/gtest.h>

#include "engine/engine_test_support.hpp"
#include "project/document/items.hpp"
#include "project/document/zoom.hpp"

namespace kr::app {
namespace {

using engine::testing::card_slice;
using engine::testing::video_slice;

project::Zoom zoom_of(std::string id, double level, std::string type, bool disabled) {
  project::Zoom z = project::new_click_zoom(0, 1000, level);
  z.id = std::move(id);
  z.type = std::move(type);
  z.isDisabled = disabled;
  return z;
}

project::Mask mask_of(std::string id, std::string type, bool disabled) {
  project::Mask m = project::new_mask(0, 1000, std::move(type), {});
  m.id = std::move(id);
  m.isDisabled = disabled;
  return m;
}

TEST(ZoomMaskLaneItems, LabelsFollowLevelTypeAndDisabledState) {
  project::Scene scene;
  scene.zooms = {zoom_of("a", 2, "manual", true), zoom_of("b", 2, "manual", false),
                 zoom_of("c", 1.5, "follow-click-groups", false), zoom_of("d", 1.25, "", false)};
  scene.masks = {mask_of("m", "sensitive-data", false), mask_of("h", "highlight", false),
                 mask_of("x", "anything", true)};
  const std::vector<ZoomMaskLaneItem> zooms = zoom_mask_lane_items(scene, false);
  ASSERT_EQ(zooms.size(), 4u);
  const std::vector<std::pair<std::string, std::string>> want_zooms{
      {"2× off", "2×"}, {"Manual 2×", "2×"}, {"Zoom 1.5×", "1.5×"}, {"Zoom 1.25×", "1.25×"}};
  for (std::size_t i = 0; i < zooms.size(); ++i) {
    EXPECT_EQ(zooms[i].label, want_zooms[i].first) << i;
    EXPECT_EQ(zooms[i].level_label, want_zooms[i].second) << i;
  }
  EXPECT_TRUE(zooms[0].disabled);
  EXPECT_FALSE(zooms[1].disabled);
  const std::vector<ZoomMaskLaneItem> masks = zoom_mask_lane_items(scene, true);
  ASSERT_EQ(masks.size(), 3u);
  EXPECT_EQ(masks[0].label, "Blur");
  EXPECT_EQ(masks[1].label, "Highlight");
  EXPECT_EQ(masks[2].label, "Blur off");
  EXPECT_TRUE(masks[2].disabled);
}

TEST(ZoomMaskLaneItems, TwoItemsOfOneIdShareTheFirstLabelAndAnyDisabledFlag) {
  project::Scene scene;
  scene.zooms = {zoom_of("z", 2, "manual", false), zoom_of("z", 3, "", true)};
  for (const ZoomMaskLaneItem& item : zoom_mask_lane_items(scene, false)) {
    EXPECT_TRUE(item.disabled);
    EXPECT_EQ(item.level_label, "2×");
    EXPECT_EQ(item.label, "2× off");
  }
}

TEST(ZoomMaskLaneSpans, ARangeShowsOnePiecePerKeptSegment) {
  // 0-10 s kept, 10-20 s cut, 20-30 s kept at double speed, a 3 s card, then 30-40 s.
  const std::vector<project::Slice> slices{video_slice("a", 0, 10000), video_slice("b", 20000, 30000, 2),
                                           card_slice("card", 30000, 3000), video_slice("c", 30000, 40000)};
  const engine::SegmentList segments = engine::timeline_segments(slices);
  const TimelineAxis axis = timeline_axis(segments);
  struct Case {
    double start, end;
    std::vector<AxisSpan> want;
  };
  const std::vector<Case> cases{
      {2000, 4000, {{2000, 4000}}},
      // Over the cut: the kept ends on either side, side by side on the axis.
      {8000, 22000, {{8000, 10000}, {10000, 12000}}},
      // Wholly cut away.
      {12000, 18000, {}},
      // Over the card: the card's width lies between the two pieces.
      {28000, 32000, {{18000, 20000}, {23000, 25000}}},
  };
  for (const Case& c : cases) {
    const std::vector<AxisSpan> spans = source_range_axis_spans(segments, axis, c.start, c.end);
    ASSERT_EQ(spans.size(), c.want.size()) << c.start;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      EXPECT_NEAR(spans[i].start_ms, c.want[i].start_ms, 1e-6) << c.start;
      EXPECT_NEAR(spans[i].end_ms, c.want[i].end_ms, 1e-6) << c.start;
    }
  }
}

TEST(ZoomMaskLaneLabels, TheLabelStepsDownAsTheAreaNarrows) {
  // Full text 60 wide, level text 20 wide.
  const std::vector<std::pair<float, ZoomLabelFit>> cases{
      {76, ZoomLabelFit::FullWithIcon}, {75.9f, ZoomLabelFit::LevelWithIcon}, {36, ZoomLabelFit::LevelWithIcon},
      {35.9f, ZoomLabelFit::LevelAlone},  {20, ZoomLabelFit::LevelAlone},     {19.9f, ZoomLabelFit::None},
  };
  for (const auto& [width, fit] : cases) EXPECT_EQ(zoom_label_fit(60, 20, width), fit) << width;
}

TEST(ZoomMaskLaneSnapTimes, SegmentStartsThenTheEndOfAtLeastOneMs) {
  EXPECT_EQ(zoom_mask_snap_times({}), std::vector<double>{1});
  const engine::SegmentList segments =
      engine::timeline_segments(std::vector<project::Slice>{video_slice("a", 0, 5000), video_slice("b", 8000, 9000)});
  EXPECT_EQ(zoom_mask_snap_times(segments), (std::vector<double>{0, 5000, 6000}));
}

}  // namespace
}  // namespace kr::app
