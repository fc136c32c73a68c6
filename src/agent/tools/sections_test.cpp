#include "agent/tools/sections.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/testing/tool_test_support.hpp"

namespace kr::agent {
namespace {

using testing::compact;
using testing::video_slice;

template <class Section, class Report>
std::string listed(Report report, const Section& section, const engine::SegmentList& segments,
                   TimeWindow window = {}) {
  const auto list = report(section, segments, window);
  return list ? compact(*list) : std::string("none");
}

// Source 0..1,500 at output 0, source 2,000..10,000 at output 1,500.
engine::SegmentList two_pieces() {
  return engine::timeline_segments(
      std::vector{video_slice("a", 0, 1500), video_slice("b", 2000, 10000)});
}

TEST(SectionReports, PlaceSectionsOnTheTimeline) {
  const auto segments = two_pieces();
  EXPECT_EQ(listed(typing_section_json, TypingSection{1000, 3000, 12}, segments), "[1000.0,2500.0,12]");
  EXPECT_EQ(listed(typing_section_json, TypingSection{1600, 1900, 3}, segments), "none");  // in the cut
  EXPECT_EQ(listed(idle_section_json, IdleSection{20000, 30000}, segments), "none");  // past every piece
  EXPECT_EQ(listed(motion_section_json, MotionSection{0, 1000.5, MotionLevel::Small}, segments),
            R"([0.0,1001.0,"small"])");
  EXPECT_EQ(listed(motion_section_json, MotionSection{0, 500, MotionLevel::Large}, segments),
            R"([0.0,500.0,"large"])");
  EXPECT_EQ(listed(idle_section_json, IdleSection{0, 100}, engine::SegmentList{}), "none");

  // Double speed halves the section.
  const auto fast = engine::timeline_segments(std::vector{video_slice("a", 0, 10000, 0.5)});
  EXPECT_EQ(listed(idle_section_json, IdleSection{2000, 4000}, fast), "[1000.0,2000.0]");
  EXPECT_EQ(listed(idle_section_json, IdleSection{2001, 4000}, fast), "[1001.0,2000.0]");  // 1000.5
}

TEST(SectionReports, WindowEdgesAreStrict) {
  const auto segments = two_pieces();
  const IdleSection idle{2000, 4000};  // output 1,500..3,500
  EXPECT_EQ(listed(idle_section_json, idle, segments, {3500, 9000}), "none");
  EXPECT_EQ(listed(idle_section_json, idle, segments, {0, 1500}), "none");
  EXPECT_EQ(listed(idle_section_json, idle, segments, {3499, 9000}), "[1500.0,3500.0]");
  EXPECT_EQ(listed(idle_section_json, idle, segments, {0, 1501}), "[1500.0,3500.0]");
  // An inverted window still holds a section spanning it.
  EXPECT_EQ(listed(idle_section_json, idle, segments, {3000, 2000}), "[1500.0,3500.0]");
}

project::Zoom candidate(std::string id, double start, double end) {
  project::Zoom zoom = project::new_click_zoom(start, end, 2);
  zoom.id = std::move(id);
  zoom.hasInstantAnimation = true;
  return zoom;
}

TEST(AutoZoomChoice, KeepsLongEnoughCandidatesClearOfKeptZooms) {
  const std::vector<project::Zoom> candidates = {
      candidate("short", 0, 499),       candidate("half", 1000, 1500),
      candidate("touch", 4000, 6000),   candidate("over", 3000, 3600),
      candidate("twin", 4500, 5500),
  };
  const std::vector<ItemRange> kept = {{"k", 2000, 4000}};
  const auto chosen = select_auto_zooms(candidates, kept, 1.3);
  std::string ids;
  for (const project::Zoom& zoom : chosen) {
    ids += zoom.id + " ";
    EXPECT_EQ(zoom.zoom, 1.3);
    EXPECT_TRUE(zoom.hasInstantAnimation);  // copied whole
    EXPECT_EQ(zoom.type, "follow-click-groups");
  }
  // Candidates are not compared with one another: "twin" overlaps "touch".
  EXPECT_EQ(ids, "half touch twin ");
  EXPECT_EQ(select_auto_zooms(candidates, {}, 2).size(), 4u);
}

}  // namespace
}  // namespace kr::agent
