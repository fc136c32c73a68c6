#include "agent/tools/cut.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/testing/tool_test_support.hpp"
#include "agent/tools/dispatch.hpp"
#include "core/id.hpp"

namespace kr::agent {
namespace {

using testing::card_slice;
using testing::compact;
using testing::Json;
using testing::parse;
using testing::video_slice;

ToolAnswer cut_call(ToolContext& context, std::string_view input) {
  const Json value = parse(input);
  return testing::run_checked(context,
                              [&](ToolContext& c) { return dispatch_tool(c, "cut", value); });
}

// One piece of a minute at 1x, then a piece at 2x (output 60,000..65,000).
project::Project two_speed_project() {
  project::Slice fast = video_slice("b", 70000, 80000, 0.5);
  fast.volume = 0.5;
  fast.hideCursor = true;
  return testing::project_with_slices({video_slice("a", 0, 60000), fast});
}

TEST(Cut, RangesBecomeSlicesOfWhatIsLeft) {
  struct Row {
    const char* ranges;
    const char* slices;
    const char* content;
    const char* summary;
  };
  const Row rows[] = {
      // Touching ranges merge into one stretch.
      {R"([{"start_ms": 1000, "end_ms": 2000}, {"start_ms": 2000, "end_ms": 3000}])",
       "a 0.0..1000.0 x1.0, 0123456789 3000.0..60000.0 x1.0, b 70000.0..80000.0 x0.5",
       R"({"removedMs":2000.0,"durationMs":63000.0})", "Cut 2 parts (2.0 s)"},
      // Overlapping and repeated ranges, in any order, remove their union once.
      {R"([{"start_ms": 2500, "end_ms": 4000}, {"start_ms": 1000, "end_ms": 3000},)"
       R"( {"start_ms": 1000, "end_ms": 3000}])",
       "a 0.0..1000.0 x1.0, 0123456789 4000.0..60000.0 x1.0, b 70000.0..80000.0 x0.5",
       R"({"removedMs":3000.0,"durationMs":62000.0})", "Cut 3 parts (3.0 s)"},
      // A second of timeline at 2x is two of the recording.
      {R"([{"start_ms": 61000, "end_ms": 62000}])",
       "a 0.0..60000.0 x1.0, b 70000.0..72000.0 x0.5, 0123456789 74000.0..80000.0 x0.5",
       R"({"removedMs":1000.0,"durationMs":64000.0})", "Cut 1:01.0 \u2013 1:02.0"},
      // What is left at a slice's end is under a frame: dropped.
      {R"([{"start_ms": 30000, "end_ms": 59990}])",
       "a 0.0..30000.0 x1.0, b 70000.0..80000.0 x0.5",
       R"({"removedMs":30000.0,"durationMs":35000.0})", "Cut 0:30.0 \u2013 1:00.0"},
      // Slivers on both sides: the slice goes.
      {R"([{"start_ms": 10, "end_ms": 59990}])", "b 70000.0..80000.0 x0.5",
       R"({"removedMs":60000.0,"durationMs":5000.0})", "Cut 0:00.0 \u2013 1:00.0"},
      // Clamped onto the video; the summary shows the range as sent.
      {R"([{"start_ms": 50000, "end_ms": 1000000}])", "a 0.0..50000.0 x1.0",
       R"({"removedMs":15000.0,"durationMs":50000.0})", "Cut 0:50.0 \u2013 16:40.0"},
      {R"([{"start_ms": -500, "end_ms": 1000}])",
       "a 1000.0..60000.0 x1.0, b 70000.0..80000.0 x0.5",
       R"({"removedMs":1000.0,"durationMs":64000.0})", "Cut 0:00.0 \u2013 0:01.0"},
      // Three ranges, one of them outside the video, removing 4.5 s.
      {R"([{"start_ms": 0, "end_ms": 1500}, {"start_ms": 10000, "end_ms": 13000},)"
       R"( {"start_ms": 90000, "end_ms": 95000}])",
       "a 1500.0..10000.0 x1.0, 0123456789 13000.0..60000.0 x1.0, b 70000.0..80000.0 x0.5",
       R"({"removedMs":4500.0,"durationMs":60500.0})", "Cut 3 parts (4.5 s)"},
  };
  for (const Row& row : rows) {
    ToolContext context = testing::context_on(two_speed_project());
    core::ScopedIdSource ids(core::sequential_id_source());
    const auto answer = cut_call(context, std::string(R"({"ranges": )") + row.ranges + "}");
    ASSERT_TRUE(answer) << row.ranges << ": " << answer.error();
    EXPECT_EQ(testing::slices_of(context.project), row.slices) << row.ranges;
    EXPECT_EQ(answer->content, row.content) << row.ranges;
    EXPECT_EQ(answer->summary, row.summary) << row.ranges;
    EXPECT_TRUE(answer->changed);
  }
}

TEST(Cut, ALaterPieceIsACopyWithANewId) {
  project::Project p = two_speed_project();
  p.scenes.front().slices[1].krTransition = project::Transition{"crossfade", 500};
  ToolContext context = testing::context_on(std::move(p));
  core::ScopedIdSource ids(core::sequential_id_source());
  ASSERT_TRUE(cut_call(context, R"({"ranges": [{"start_ms": 61000, "end_ms": 62000}]})"));
  const Json slices = project_to_value(context.project)["scenes"][0]["slices"];
  ASSERT_EQ(slices.size(), 3u);
  Json second = slices[2];
  EXPECT_EQ(second["id"], "0123456789");
  second["id"] = "b";
  second["sourceStartMs"] = 70000.0;
  second["sourceEndMs"] = 72000.0;
  EXPECT_EQ(compact(second), compact(slices[1]));  // speed, volumes, cursor, transition
}

TEST(Cut, CardsAndItemsInACut) {
  ToolContext context = testing::context_on(testing::fixture_project());
  // The card c plays at 24,000..26,000; zoom z1 (source 2,000..4,000) lies
  // in the removed stretch.
  const auto answer = cut_call(
      context,
      R"({"ranges": [{"start_ms": 25000, "end_ms": 25500}, {"start_ms": 1000, "end_ms": 5000}]})");
  ASSERT_TRUE(answer) << answer.error();
  const std::string slices = testing::slices_of(context.project);
  EXPECT_EQ(slices.find("c 40000.0"), std::string::npos) << slices;
  EXPECT_EQ(answer->content, R"({"removedMs":6000.0,"durationMs":36000.0})");
  const Json zoom = project_to_value(context.project)["scenes"][0]["zooms"][0];
  EXPECT_EQ(compact(zoom["sourceStartMs"]) + ".." + compact(zoom["sourceEndMs"]),
            "2000.0..4000.0");
}

TEST(Cut, RefusalsChangeNothing) {
  struct Row {
    const char* input;
    const char* error;
  };
  const Row rows[] = {
      {R"({"ranges": [{"start_ms": -500, "end_ms": 1000000}, {"start_ms": 50, "end_ms": 40}]})",
       "that would remove the whole video"},
      {R"({"ranges": [{"start_ms": 0, "end_ms": 30000}, {"start_ms": 30000, "end_ms": 65000}]})",
       "that would remove the whole video"},
      {R"({"ranges": [{"start_ms": 70000, "end_ms": 80000}, {"start_ms": 50, "end_ms": 40}]})",
       "nothing to cut: the ranges are outside the video (0:00.0 \u2013 1:05.0)"},
      {R"({"ranges": []})", "nothing to cut: the ranges are outside the video (0:00.0 \u2013 1:05.0)"},
      {R"({"ranges": {"start_ms": 0, "end_ms": 10}})", "`ranges` must be a list"},
      {R"({})", "`ranges` must be a list"},
      {R"({"ranges": [{"start_ms": 0, "end_ms": 10}, {"start_ms": 0}]})",
       "`end_ms` must be a number"},
  };
  for (const Row& row : rows) {
    ToolContext context = testing::context_on(two_speed_project());
    EXPECT_EQ(testing::error_of(cut_call(context, row.input)), row.error) << row.input;
  }
  ToolContext empty = testing::context_on(testing::project_with_slices({}));
  empty.project.scenes.clear();
  EXPECT_EQ(testing::error_of(cut_call(empty, R"({"ranges": [{"start_ms": 0, "end_ms": 10}]})")),
            "the project has no scene");
}

}  // namespace
}  // namespace kr::agent
