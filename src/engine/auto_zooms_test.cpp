#include "engine/auto_zooms.hpp"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::engine {
namespace {

InputTimeline presses(std::vector<double> times) {
  InputTimeline timeline;
  for (double t : times) timeline.clicks.push_back({t, 0, 0, true, false});
  return timeline;
}

std::vector<TimeRange> ranges_of(const std::vector<project::Zoom>& zooms) {
  std::vector<TimeRange> ranges;
  for (const project::Zoom& zoom : zooms) ranges.emplace_back(zoom.sourceStartMs, zoom.sourceEndMs);
  return ranges;
}

TEST(AutoZooms, RangesFromPresses) {
  struct Case {
    const char* name;
    std::vector<double> presses;
    double length;
    std::vector<TimeRange> zooms;
  };
  const Case cases[] = {
      {"no presses", {}, 60000, {}},
      {"one press", {5000}, 60000, {{4700, 7500}}},
      {"a press near the start", {200}, 60000, {{1, 2700}}},
      {"gap 2200 merges", {5000, 10000}, 60000, {{4700, 12500}}},
      {"gap 2500 merges", {5000, 10300}, 60000, {{4700, 12800}}},
      {"gap 2600 does not", {5000, 10400}, 60000, {{4700, 7500}, {10100, 12900}}},
      {"out of order", {10000, 5000}, 60000, {{4700, 12500}}},
      {"in the last second", {59000, 59500}, 60000, {}},
      {"just before the last second", {58999}, 60000, {{58699, 59200}}},
      {"held at the end margin", {58000}, 60000, {{57700, 59200}}},
      {"fractional times", {5000.9}, 60000, {{4700, 7500}}},
      {"a short recording", {0, 100}, 900, {}},
  };
  for (const Case& c : cases) {
    const auto zooms = auto_zooms(presses(c.presses), c.length, 2, false);
    EXPECT_EQ(ranges_of(zooms), c.zooms) << c.name;
  }
}

TEST(AutoZooms, ZoomsAreNewClickZooms) {
  const auto zooms = auto_zooms(presses({5000, 20000}), 60000, 2.5, false);
  ASSERT_EQ(zooms.size(), 2u);
  std::set<std::string> ids;
  for (const project::Zoom& zoom : zooms) {
    EXPECT_EQ(zoom.type, "follow-click-groups");
    EXPECT_EQ(zoom.zoom, 2.5);
    EXPECT_FALSE(zoom.isDisabled);
    EXPECT_FALSE(zoom.hasInstantAnimation);
    EXPECT_EQ(zoom.id.size(), 10u);
    ids.insert(zoom.id);
  }
  EXPECT_EQ(ids.size(), 2u);
}

TEST(AutoZooms, ReleasesNeverCountAndTypingIsASwitch) {
  InputTimeline timeline;
  timeline.clicks = {{5000, 0, 0, false, false}, {30000, 0, 0, true, true}};  // a release, a right press
  for (int i = 0; i < 6; ++i) timeline.key_down_times.push_back(20000 + 300.0 * i);

  EXPECT_EQ(ranges_of(auto_zooms(timeline, 60000, 2, false)),
            (std::vector<TimeRange>{{29700, 32500}}));
  // The burst of key-downs every 300 ms: one zoom from 300 ms before the first
  // key to 2500 ms after the last.
  EXPECT_EQ(ranges_of(auto_zooms(timeline, 60000, 2, true)),
            (std::vector<TimeRange>{{19700, 24000}, {29700, 32500}}));
}

TEST(MergeCloseRanges, MergesWithinTheGap) {
  const std::vector<TimeRange> ranges = {{0, 100}, {150, 120}, {170, 300}, {400, 500}, {601, 700}};
  // 150 - 100 merges keeping the larger end; 170 - 120 is measured from the
  // merged end 100; 400 - 300 is exactly the gap; 601 - 500 is past it.
  EXPECT_EQ(merge_close_ranges(ranges, 100),
            (std::vector<TimeRange>{{0, 500}, {601, 700}}));
  EXPECT_TRUE(merge_close_ranges({}, 100).empty());
}

}  // namespace
}  // namespace kr::engine
