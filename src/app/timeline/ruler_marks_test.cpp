#include "app/timeline/ruler_marks.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_test_support.hpp"

namespace kr::app {
namespace {

using engine::testing::video_slice;

TimelineAxis axis_of(std::vector<project::Slice> slices) {
  return timeline_axis(engine::timeline_segments(slices));
}

std::vector<std::string> labels(const std::vector<RulerMark>& marks) {
  std::vector<std::string> texts;
  for (const RulerMark& mark : marks) {
    if (mark.kind == RulerMark::Kind::Label) texts.push_back(mark.text);
  }
  return texts;
}

// The dots' times in seconds, read back from their x at `scale`.
std::vector<double> dot_seconds(const std::vector<RulerMark>& marks, const TimelineScale& scale) {
  std::vector<double> seconds;
  for (const RulerMark& mark : marks) {
    if (mark.kind != RulerMark::Kind::Label) seconds.push_back(axis_ms_at_x(scale, mark.x) / 1000);
  }
  return seconds;
}

TEST(RulerMarks, StepAndLabelTexts) {
  for (const auto& [zoom, step] : std::vector<std::pair<float, double>>{{40, 2}, {400, 0.25}, {5, 15}, {70, 1}, {0.1f, 600}}) {
    EXPECT_DOUBLE_EQ(ruler_step_seconds(zoom), step) << zoom;
  }
  for (const auto& [seconds, text] : std::vector<std::pair<double, std::string>>{
           {2, "0:02"}, {2.5, "0:02.5"}, {65, "1:05"}, {0.25, "0:00.2"}, {3600, "60:00"}, {119.5, "1:59.5"}}) {
    EXPECT_EQ(ruler_label(seconds), text) << seconds;
  }
}

TEST(RulerMarks, TicksRunOneStepPastTheEnd) {
  // Half a second at 40 px/s: dots at 0, 1, 2 and 3 s and the one label 0:02.
  const TimelineScale scale{0, 40, 0};
  const std::vector<RulerMark> marks = ruler_marks(scale, axis_of({video_slice("a", 0, 500)}), 500, 0, 1000);
  EXPECT_EQ(labels(marks), std::vector<std::string>{"0:02"});
  const std::vector<double> dots = dot_seconds(marks, scale);
  ASSERT_EQ(dots.size(), 4u);
  for (std::size_t i = 0; i < dots.size(); ++i) EXPECT_NEAR(dots[i], static_cast<double>(i), 1e-4);
}

TEST(RulerMarks, LabelsAtZoomsAndThinnedWhereTimeIsSqueezed) {
  struct Case {
    const char* what;
    std::vector<project::Slice> slices;
    float zoom;
    std::vector<std::string> first_labels;
  };
  for (const Case& c : {
           Case{"40 px/s labels every 2 s", {video_slice("a", 0, 60000)}, 40, {"0:02", "0:04", "0:06"}},
           Case{"400 px/s labels quarters", {video_slice("a", 0, 60000)}, 400, {"0:00.2", "0:00.5", "0:00.8"}},
           Case{"a 0.5x piece drops labels closer than 56 px",
                {video_slice("a", 0, 60000, 2)}, 40, {"0:02", "0:06", "0:10"}},
           Case{"a 2x piece spreads them", {video_slice("a", 0, 60000, 0.5)}, 40, {"0:02", "0:04", "0:06"}},
       }) {
    const TimelineScale scale{0, c.zoom, 0};
    const std::vector<std::string> texts = labels(ruler_marks(scale, axis_of(c.slices), 60000, 0, 1200));
    ASSERT_GE(texts.size(), c.first_labels.size()) << c.what;
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 3), c.first_labels) << c.what;
  }
}

TEST(RulerMarks, AFarScrollDrawsOnlyTheView) {
  // An hour at 400 px/s scrolled to its end: only the ticks near the view.
  const TimelineAxis hour = axis_of({video_slice("a", 0, 3600000)});
  const TimelineScale scale{0, 400, 3600 * 400 - 1000};
  const std::vector<RulerMark> marks = ruler_marks(scale, hour, 3600000, 0, 1224);
  ASSERT_FALSE(marks.empty());
  EXPECT_LT(marks.size(), 60u);
  for (const RulerMark& mark : marks) {
    EXPECT_GE(mark.x, -40 - 0.25f * 400);
    EXPECT_LE(mark.x, 1224 + 40 + 0.125f * 400);
  }
  EXPECT_EQ(labels(marks).back(), "60:00.2");
}

TEST(RulerMarks, ATimelineNoRecordingHoldsTakesOnlyTheView) {
  // Lengths no recording has, seen from the start and scrolled far: the walk
  // ends, with no more marks than the view has room for.
  struct Case {
    const char* what;
    std::vector<project::Slice> slices;
    TimelineScale scale;
  };
  for (const Case& c : {
           Case{"1e15 ms from the start", {video_slice("a", 0, 1e15)}, {0, 5, 0}},
           Case{"1e15 ms at its end", {video_slice("a", 0, 1e15)}, {0, 5, 5e12f - 1000}},
           Case{"1e308 ms from the start", {video_slice("a", 0, 1e308)}, {0, 5, 0}},
           Case{"1e308 ms scrolled as far as a float goes", {video_slice("a", 0, 1e308)}, {0, 5, 3e38f}},
           Case{"a piece slowed ten thousand times", {video_slice("a", 0, 1e10, 1e4)}, {0, 5, 0}},
           Case{"ticks at one point at the slowest zoom", {video_slice("a", 0, 1e15, 1e-9)}, {0, 0.0001f, 0}},
       }) {
    const TimelineAxis axis = axis_of(c.slices);
    const std::vector<RulerMark> marks = ruler_marks(c.scale, axis, axis.output_ends_ms.back(), 0, 1224);
    EXPECT_LE(marks.size(), 2 * (1224 + 80) / 8u) << c.what;
  }
}

}  // namespace
}  // namespace kr::app
