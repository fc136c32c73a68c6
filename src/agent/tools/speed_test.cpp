#include "agent/tools/speed.hpp"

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

std::string slices_of(const ToolContext& context) { return testing::slices_of(context.project); }

ToolAnswer set_speed(ToolContext& context, std::string_view input) {
  const Json value = parse(input);
  return testing::run_checked(context,
                              [&](ToolContext& c) { return dispatch_tool(c, "set_speed", value); });
}

TEST(SetSpeed, RangesOfOnePieceAndOfTheWholeVideo) {
  struct Row {
    const char* input;
    const char* slices;
    const char* content;
    const char* summary;
  };
  const Row rows[] = {
      {R"({"start_ms": 2000, "end_ms": 4000, "speed": 2})",
       "a 0.0..2000.0 x1.0, GHIJKLMNOP 2000.0..4000.0 x0.5, 0123456789 4000.0..10000.0 x1.0",
       R"({"durationMs":9000.0})", "Speed 2\u00d7 for 0:02.0 \u2013 0:04.0"},
      {R"({"start_ms": 0, "end_ms": 10000, "speed": 0.5})", "a 0.0..10000.0 x2.0",
       R"({"durationMs":20000.0})", "Speed 0.5\u00d7 for 0:00.0 \u2013 0:10.0"},
      {R"({"start_ms": -300, "end_ms": 1e9, "speed": 1.5})", "a 0.0..10000.0 x0.6666666666666666",
       R"({"durationMs":6667.0})", "Speed 1.5\u00d7 for 0:00.0 \u2013 0:10.0"},
      {R"({"start_ms": 5000, "end_ms": 20000, "speed": 100})",
       "a 0.0..5000.0 x1.0, 0123456789 5000.0..10000.0 x0.0625", R"({"durationMs":5313.0})",
       "Speed 16\u00d7 for 0:05.0 \u2013 0:10.0"},
      {R"({"start_ms": 0, "end_ms": 5000, "speed": 0.1})",
       "a 0.0..5000.0 x4.0, 0123456789 5000.0..10000.0 x1.0", R"({"durationMs":25000.0})",
       "Speed 0.25\u00d7 for 0:00.0 \u2013 0:05.0"},
      // Edges within 1 ms of a piece's own edges cut nothing, and the piece
      // still counts as inside.
      {R"({"start_ms": 0.5, "end_ms": 9999.5, "speed": 2})", "a 0.0..10000.0 x0.5",
       R"({"durationMs":5000.0})", "Speed 2\u00d7 for 0:00.0 \u2013 0:10.0"},
  };
  for (const Row& row : rows) {
    ToolContext context =
        testing::context_on(testing::project_with_slices({video_slice("a", 0, 10000)}));
    core::ScopedIdSource ids(core::sequential_id_source());
    const auto answer = set_speed(context, row.input);
    ASSERT_TRUE(answer) << row.input << ": " << answer.error();
    EXPECT_EQ(slices_of(context), row.slices) << row.input;
    EXPECT_EQ(answer->content, row.content) << row.input;
    EXPECT_EQ(answer->summary, row.summary) << row.input;
    EXPECT_TRUE(answer->changed);
  }
}

TEST(SetSpeed, PiecesAcrossACutAndACardInside) {
  // The fixture: a 0..10,000 at 1x, b 12,000..40,000 at 2x (output
  // 10,000..24,000), card c (24,000..26,000), d 40,000..56,000.
  ToolContext context = testing::context_on(testing::fixture_project());
  core::ScopedIdSource ids(core::sequential_id_source());
  auto answer = set_speed(context, R"({"start_ms": 5000, "end_ms": 26000, "speed": 4})");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(slices_of(context),
            "a 0.0..5000.0 x1.0, 0123456789 5000.0..10000.0 x0.25, b 12000.0..40000.0 x0.25, "
            "c 40000.0..40000.0 x0.25, d 40000.0..56000.0 x1.0");
  // 5,000 + 1,250 + 7,000 + the card's own 2,000 + 16,000: a card keeps its
  // length whatever its time scale.
  EXPECT_EQ(answer->content, R"({"durationMs":31250.0})");
  EXPECT_EQ(compact(project_to_value(context.project)["scenes"][0]["zooms"][0]["sourceStartMs"]),
            "2000.0");

  const std::string before = slices_of(context);
  answer = set_speed(context, R"({"start_ms": 13800, "end_ms": 14800, "speed": 2})");
  ASSERT_TRUE(answer) << answer.error();  // strictly inside the card
  EXPECT_EQ(slices_of(context), before);
  EXPECT_EQ(answer->content, R"({"durationMs":31250.0})");
}

TEST(SetSpeed, RefusalsChangeNothing) {
  struct Row {
    const char* input;
    const char* error;
  };
  const Row rows[] = {
      {R"({"start_ms": 5000, "end_ms": 5000.5, "speed": 2})",
       "the range is empty or outside the video (1:05.4 long)"},
      {R"({"start_ms": 6000, "end_ms": 5000, "speed": 2})",
       "the range is empty or outside the video (1:05.4 long)"},
      {R"({"start_ms": 70000, "end_ms": 80000, "speed": 2})",
       "the range is empty or outside the video (1:05.4 long)"},
      {R"({"start_ms": -9000, "end_ms": 0, "speed": 2})",
       "the range is empty or outside the video (1:05.4 long)"},
      {R"({"end_ms": 5000, "speed": 2})", "`start_ms` must be a number"},
      {R"({"start_ms": 0, "end_ms": 5000, "speed": "2"})", "`speed` must be a number"},
  };
  for (const Row& row : rows) {
    ToolContext context =
        testing::context_on(testing::project_with_slices({video_slice("a", 0, 65432)}));
    EXPECT_EQ(testing::error_of(set_speed(context, row.input)), row.error) << row.input;
  }
  ToolContext empty = testing::context_on(testing::project_with_slices({}));
  empty.project.scenes.clear();
  EXPECT_EQ(testing::error_of(set_speed(empty, R"({"start_ms": 0, "end_ms": 10, "speed": 2})")),
            "the range is empty or outside the video (0:00.0 long)");
}

}  // namespace
}  // namespace kr::agent
