#include "agent/tools/ranges.hpp"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "agent/testing/tool_test_support.hpp"

namespace kr::agent {
namespace {

using testing::video_slice;

std::string text_of(const TextResult<SourceRange>& range) {
  if (!range) return range.error();
  return std::to_string(range->start_ms) + " " + std::to_string(range->end_ms);
}

std::string text_of(const TextResult<void>& check) { return check ? "ok" : check.error(); }

TEST(TimelineRange, ClampsToTheVideoAndKeepsAnEndOnACutBeforeIt) {
  const auto uncut = engine::timeline_segments(std::vector{video_slice("a", 0, 60000)});
  EXPECT_EQ(text_of(check_timeline_range(uncut, 59800, 70000)), "59800.000000 60000.000000");
  EXPECT_EQ(text_of(check_timeline_range(uncut, 60500, 70000)),
            "the range 1:00.0\u20131:00.0 is empty or outside the video (1:00.0 long)");
  EXPECT_EQ(text_of(check_timeline_range(uncut, -3000, 0.5)),
            "the range 0:00.0\u20130:00.0 is empty or outside the video (1:00.0 long)");
  // 0.4 s is a range here; the overlap check refuses it later.
  EXPECT_EQ(text_of(check_timeline_range(uncut, 1000, 1400)), "1000.000000 1400.000000");
  // A range of exactly 1 ms never maps to less than 1 ms of source time.
  EXPECT_EQ(text_of(check_timeline_range(uncut, 1000, 1001)), "1000.000000 1001.000000");

  // Source 1,500..2,000 was cut: output 1,500 shows source 2,000.
  const auto cut = engine::timeline_segments(
      std::vector{video_slice("a", 0, 1500), video_slice("b", 2000, 10000)});
  EXPECT_EQ(text_of(check_timeline_range(cut, 500, 1500)), "500.000000 1500.000000");
  EXPECT_EQ(text_of(check_timeline_range(cut, 500, 1600)), "500.000000 2100.000000");
  EXPECT_EQ(text_of(check_timeline_range(engine::SegmentList{}, 0, 1000)),
            "the range 0:00.0\u20130:00.0 is empty or outside the video (0:00.0 long)");
}

TEST(RangeOverlap, RefusesShortAndOverlappingRangesNamingWhereTheOtherShows) {
  const project::Project uncut = testing::project_with_slices({video_slice("a", 0, 60000)});
  const std::vector<ItemRange> zooms = {{"abc", 2000, 4000}};
  const auto check = [&](double a, double b, std::optional<std::string_view> moving = std::nullopt) {
    return text_of(check_new_range_overlap(uncut.scenes, zooms, "zoom", a, b, moving));
  };
  EXPECT_EQ(check(1000, 1400), "a zoom must be at least 0.5 s long");
  EXPECT_EQ(check(1000, 1499.9), "a zoom must be at least 0.5 s long");
  EXPECT_EQ(check(1000, 1500), "ok");
  EXPECT_EQ(check(3000, 5000),
            "this overlaps zoom abc (0:02.0 \u2013 0:04.0); zooms cannot overlap, so change or "
            "remove that one first");
  EXPECT_EQ(check(4000, 6000), "ok");  // touching ends
  EXPECT_EQ(check(0, 2000), "ok");
  EXPECT_EQ(check(2500, 3500, "abc"), "ok");  // moved over its own place
  EXPECT_EQ(check(2500, 3500, "abd").substr(0, 20), "this overlaps zoom a");

  // The first overlapping entry in list order is named; times follow the
  // cuts and speeds of the first scene.
  const project::Project cut = testing::fixture_project();
  const std::vector<ItemRange> masks = {{"m0", 30000, 31000}, {"m1", 10500, 11500}, {"m2", 0, 60000}};
  EXPECT_EQ(text_of(check_new_range_overlap(cut.scenes, masks, "mask", 10000, 12000)),
            "this overlaps mask m1; masks cannot overlap, so change or remove that one first");
  EXPECT_EQ(text_of(check_new_range_overlap(cut.scenes, masks, "mask", 9000, 32000)),
            "this overlaps mask m0 (0:19.0 \u2013 0:19.5); masks cannot overlap, so change or "
            "remove that one first");
  const std::vector<ItemRange> layouts = collect_layout_ranges(cut.scenes);
  EXPECT_EQ(text_of(check_new_range_overlap(cut.scenes, layouts, "camera layout", 0, 21000)),
            "this overlaps camera layout l1 (0:14.0 \u2013 0:19.0); camera layouts cannot overlap, "
            "so change or remove that one first");
  const std::vector<project::Scene> no_scenes;
  EXPECT_EQ(text_of(check_new_range_overlap(no_scenes, zooms, "zoom", 3000, 5000)),
            "this overlaps zoom abc; zooms cannot overlap, so change or remove that one first");
}

TEST(RangeOutput, SpansCutsSkipsCardsAndTouchingEnds) {
  const auto segments = first_scene_segments(testing::fixture_project());
  const auto shown = [&](double a, double b) {
    const auto range = source_range_to_output(segments, a, b);
    return range ? std::to_string(range->start_ms) + " " + std::to_string(range->end_ms)
                 : std::string("none");
  };
  EXPECT_EQ(shown(2000, 4000), "2000.000000 4000.000000");
  EXPECT_EQ(shown(9000, 14000), "9000.000000 11000.000000");  // across the cut, then 2x
  EXPECT_EQ(shown(10500, 11500), "none");                     // wholly cut
  EXPECT_EQ(shown(10000, 12000), "none");                     // touches both sides
  EXPECT_EQ(shown(39000, 41000), "23500.000000 27000.000000");  // the card in between
  EXPECT_EQ(shown(60000, 70000), "none");
  EXPECT_EQ(shown(4000, 2000), "none");
  EXPECT_EQ(source_range_to_output(engine::SegmentList{}, 0, 1000), std::nullopt);
}

// The index answers what the walk over every segment answers, also for
// slices out of source order, overlapping ones and ranges that only touch.
TEST(RangeOutput, TheIndexAnswersLikeTheWalk) {
  const auto segments = engine::timeline_segments(std::vector<project::Slice>{
      video_slice("a", 5000, 9000), video_slice("b", 0, 3000, 0.5),
      testing::card_slice("c", 3000, 1000), video_slice("d", 2000, 6000, 2),
      video_slice("e", 9000, 9000), video_slice("f", 12000, 11000),
      video_slice("g", 9500, 20000, 0.25)});
  const SourceRangeIndex index(segments);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::pair<double, double>> ranges = {{0, 1}, {9000, 9500}, {3000, 3000}, {8999, 9001},
                                                   {-5, 0}, {20000, 30000}, {nan, 100}, {0, nan},
                                                   {6000, 2000}};
  for (double a = -250; a < 21000; a += 250) {
    for (double length : {0.5, 250.0, 1000.0, 4750.0, 30000.0}) ranges.emplace_back(a, a + length);
  }
  for (const auto& [a, b] : ranges) {
    const auto walked = source_range_to_output(segments, a, b);
    const auto found = index.find(a, b);
    ASSERT_EQ(walked.has_value(), found.has_value()) << a << " " << b;
    if (walked) {
      EXPECT_EQ(walked->start_ms, found->start_ms) << a << " " << b;
      EXPECT_EQ(walked->end_ms, found->end_ms) << a << " " << b;
    }
  }
  EXPECT_EQ(SourceRangeIndex(engine::SegmentList{}).find(0, 1000), std::nullopt);
}

TEST(RangeScene, SlicesAndLayoutsOfTheFirstScene) {
  project::Project project = testing::fixture_project();
  const auto slices = first_scene_slices(project.scenes);
  ASSERT_TRUE(slices);
  EXPECT_EQ((*slices)->size(), 4u);
  std::vector<project::Scene> none;
  EXPECT_EQ(first_scene_slices(none).error(), "the project has no scene");
  const auto layouts = collect_layout_ranges(project.scenes);
  ASSERT_EQ(layouts.size(), 1u);
  EXPECT_EQ(layouts[0].id, "l1");
  EXPECT_EQ(layouts[0].start_ms, 20000);
  EXPECT_EQ(layouts[0].end_ms, 30000);
  EXPECT_TRUE(collect_layout_ranges(none).empty());
}

}  // namespace
}  // namespace kr::agent
