#include "agent/tools/readings.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/testing/tool_test_support.hpp"
#include "agent/tools/dispatch.hpp"

namespace kr::agent {
namespace {

using testing::error_of;
using testing::FakeHost;
using testing::Json;
using testing::parse;
using testing::video_slice;

ToolAnswer call(ToolContext& context, std::string_view name, std::string_view input) {
  const Json value = parse(input);
  return testing::run_checked(context,
                              [&](ToolContext& c) { return dispatch_tool(c, name, value); });
}

ToolContext minute_context() {
  return testing::context_on(testing::project_with_slices({video_slice("a", 0, 60000)}));
}

TEST(GetTranscript, WithoutATranscriptIsAnAnswer) {
  ToolContext context = minute_context();
  for (const char* input : {"{}", R"({"start_ms": 5000, "end_ms": 1000})"}) {
    const auto answer = call(context, "get_transcript", input);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->content,
              R"({"words":[],"note":"No transcript. The user can transcribe the recording in the )"
              R"(Captions panel."})");
    EXPECT_EQ(answer->summary, "No transcript yet");
    EXPECT_FALSE(answer->changed);
  }
  EXPECT_EQ(error_of(call(context, "get_transcript", R"({"end_ms": "soon"})")),
            "`end_ms` must be a number");
}

TEST(GetTranscript, WordsAndPausesOnTheTimeline) {
  struct Row {
    const char* name;
    std::vector<TranscriptWord> words;
    const char* window;
    const char* content;
  };
  const Row rows[] = {
      // A gap of exactly 700 ms is a pause; 699.9 is not.
      {"pauses",
       {{"one", 0, 1000}, {"two", 1700, 2000}, {"three", 2699.9, 3000}},
       "{}",
       R"({"words":[[0.0,1000.0,"one"],[1700.0,2000.0,"two"],[2700.0,3000.0,"three"]],)"
       R"("pauses":[[1000.0,1700.0]]})"},
      // With start_ms 10,000 a word reaching into the window is listed, one
      // ending before it is not; no pause comes before the first kept word.
      {"window",
       {{"early", 9000, 9900}, {"across", 9800, 10200}, {"late", 12000, 12500}},
       R"({"start_ms": 10000, "end_ms": 12000})",
       R"({"words":[[9800.0,10200.0,"across"],[12000.0,12500.0,"late"]],)"
       R"("pauses":[[10200.0,12000.0]]})"},
      {"end before start", {{"odd", 5000, 4000}}, "{}",
       R"({"words":[[5000.0,5001.0,"odd"]],"pauses":[]})"},
  };
  for (const Row& row : rows) {
    ToolContext context = minute_context();
    context.transcript_words = row.words;
    const auto answer = call(context, "get_transcript", row.window);
    ASSERT_TRUE(answer) << row.name << ": " << answer.error();
    EXPECT_EQ(answer->content, row.content) << row.name;
    EXPECT_FALSE(answer->changed);
  }
}

TEST(GetTranscript, WordsAtACut) {
  // Source 0..1,500 at output 0, 2,000..10,000 at output 1,500.
  ToolContext context = testing::two_piece_context();
  context.transcript_words = {
      {"before", 0, 500},
      {"at-the-cut", 1000, 1500},   // ends exactly on the cut: stays before it
      {"inside", 1600, 1900},       // wholly cut: out, and ends no pause
      {"ends-inside", 1200, 1600},  // its end probe lies in the cut: out
      {"across", 1400, 2100},       // both ends show: 1,400..1,600
      {"after", 3000, 3200},        // 2,500..2,700
  };
  const auto answer = call(context, "get_transcript", "{}");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->content,
            R"({"words":[[0.0,500.0,"before"],[1000.0,1500.0,"at-the-cut"],)"
            R"([1400.0,1600.0,"across"],[2500.0,2700.0,"after"]],"pauses":[[1600.0,2500.0]]})");
  EXPECT_EQ(answer->summary, "Read the transcript (4 words)");
}

// Sections: in the first piece, inside the cut, across the cut, of no
// reading, at the end.
std::vector<MotionSection> motion_spans() {
  return {{0, 1000, MotionLevel::Still},
          {1600, 1900, MotionLevel::Small},
          {1000, 3000, MotionLevel::Large},
          {3000, 10000, MotionLevel::Small}};
}

TEST(GetMotion, SectionsOnTheTimeline) {
  auto host = std::make_shared<FakeHost>();
  host->read_motion_frames = FakeHost::answers<std::vector<MotionSection>>(
      {motion_spans(), motion_spans(), fail(std::string("could not read the video"))});
  ToolContext context = testing::two_piece_context();
  context.host = host;
  auto answer = call(context, "get_motion", "{}");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->content,
            R"({"sections":[[0.0,1000.0,"still"],[1000.0,2500.0,"large"],)"
            R"([2500.0,9500.0,"small"]]})");
  EXPECT_EQ(answer->summary, "Measured motion (3 sections)");
  EXPECT_FALSE(answer->changed);

  answer = call(context, "get_motion", R"({"start_ms": 1000, "end_ms": 2500})");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->content, R"({"sections":[[1000.0,2500.0,"large"]]})");

  EXPECT_EQ(error_of(call(context, "get_motion", "{}")), "could not read the video");
  EXPECT_EQ(error_of(call(context, "get_motion", R"({"start_ms": true})")),
            "`start_ms` must be a number");
  ToolContext alone = testing::two_piece_context();
  EXPECT_EQ(error_of(call(alone, "get_motion", "{}")), "not available here (no editor)");
}

TEST(ViewFrames, StillsOfTheRequestedTimes) {
  struct Row {
    const char* input;
    const char* asked;  // the host call
    const char* frames;
  };
  const Row rows[] = {
      // 2,000 on the timeline is source 2,500 (after the cut at 1,500).
      {R"({"at_ms": [1000, "x", 2000]})", R"(host_grab_stills {"times":[1000.0,2500.0]})",
       R"(["0:01.0","0:02.0"])"},
      // Past the end: the frame 1 ms before the end, under the requested
      // label; before the start: the first frame.
      {R"({"at_ms": [20000, -5000]})", R"(host_grab_stills {"times":[9999.0,0.0]})",
       R"(["0:20.0","0:00.0"])"},
      {R"({"at_ms": [0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100]})",
       R"(host_grab_stills {"times":[0.0,100.0,200.0,300.0,400.0,500.0,600.0,700.0]})",
       R"(["0:00.0","0:00.1","0:00.2","0:00.3","0:00.4","0:00.5","0:00.6","0:00.7"])"},
  };
  for (const Row& row : rows) {
    auto host = std::make_shared<FakeHost>();
    host->grab_stills = [](std::span<const double> times) {
      std::vector<JpegImage> stills;
      for (double t : times) stills.push_back({0xff, 0xd8, static_cast<std::uint8_t>(t / 100)});
      return TextResult<std::vector<JpegImage>>(stills);
    };
    ToolContext context = testing::two_piece_context();
    context.host = host;
    const auto answer = call(context, "view_frames", row.input);
    ASSERT_TRUE(answer) << row.input << ": " << answer.error();
    EXPECT_EQ(host->call_texts(), std::vector<std::string>{row.asked}) << row.input;
    const Json frames = parse(row.frames);
    EXPECT_EQ(answer->content, R"({"frames":)" + testing::compact(frames) +
                                   R"(,"note":"The images follow, in the same order."})")
        << row.input;
    EXPECT_EQ(answer->images.size(), frames.size()) << row.input;
    EXPECT_EQ(answer->summary, "Looked at " + std::to_string(frames.size()) + " frames");
    EXPECT_FALSE(answer->changed);
  }
}

TEST(ViewFrames, Refusals) {
  auto host = std::make_shared<FakeHost>();
  host->grab_stills = FakeHost::answers<std::vector<JpegImage>>({fail(std::string("no frame"))});
  ToolContext context = testing::two_piece_context();
  context.host = host;
  for (const char* input : {"{}", R"({"at_ms": []})", R"({"at_ms": ["1000"]})",
                            R"({"at_ms": 1000})"}) {
    EXPECT_EQ(error_of(call(context, "view_frames", input)), "`at_ms` needs at least one time")
        << input;
  }
  EXPECT_EQ(error_of(call(context, "view_frames", R"({"at_ms": [1000]})")), "no frame");
  ToolContext alone = testing::two_piece_context();
  EXPECT_EQ(error_of(call(alone, "view_frames", R"({"at_ms": [1000]})")),
            "not available here (no editor)");
  ToolContext empty = testing::context_on(testing::project_with_slices({}), host);
  EXPECT_EQ(error_of(call(empty, "view_frames", R"({"at_ms": [65300]})")),
            "1:05.3 is outside the video");
  EXPECT_EQ(host->call_texts().size(), 1u);
}

constexpr const char* kNoLog =
    R"({"note":"No mouse or keyboard log for this recording (an imported video or an iPhone )"
    R"(recording). Use get_motion and view_frames to find what happens when."})";

TEST(GetActivity, WithoutALogIsANote) {
  ToolContext context = minute_context();
  auto answer = call(context, "get_activity", "{}");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->content, kNoLog);
  EXPECT_EQ(answer->summary, "No input log");
  context.activity = ActivitySections{};
  answer = call(context, "get_activity", R"({"start_ms": 100})");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->content, kNoLog);
  EXPECT_FALSE(answer->changed);
  EXPECT_EQ(error_of(call(context, "get_activity", R"({"start_ms": "0"})")),
            "`start_ms` must be a number");
}

TEST(GetActivity, SectionsAndClicksOnTheTimeline) {
  // The fixture: a 0..10,000, cut 10,000..12,000, b 12,000..40,000 at 2x
  // (output 10,000..24,000), card at 40,000 (24,000..26,000), d
  // 40,000..56,000 (26,000..42,000).
  ActivitySections activity;
  activity.typing = {{1000, 3000, 12},    // in a
                     {9000, 13000, 30},   // across the cut: 9,000..10,500
                     {10200, 11800, 5},   // wholly cut
                     {14000, 18000, 40}}; // 4 s at 2x: 11,000..13,000
  activity.clicks = {500, 10500, 14000, 40000, 41000};
  activity.idle = {{20000, 24000}, {39000, 45000}};
  struct Row {
    const char* window;
    const char* content;
    const char* summary;
  };
  const Row rows[] = {
      {"{}",
       R"({"typing":[[1000.0,3000.0,12],[9000.0,10500.0,30],[11000.0,13000.0,40]],)"
       R"("clicks":[500.0,11000.0,26000.0,27000.0],)"
       R"("idle":[[14000.0,16000.0],[23500.0,31000.0]]})",
       "Read the activity (3 typing, 2 idle)"},
      // Clicks exactly at either end of the window are left out.
      {R"({"start_ms": 500, "end_ms": 26000})",
       R"({"typing":[[1000.0,3000.0,12],[9000.0,10500.0,30],[11000.0,13000.0,40]],)"
       R"("clicks":[11000.0],"idle":[[14000.0,16000.0],[23500.0,31000.0]]})",
       "Read the activity (3 typing, 2 idle)"},
      // A section ending exactly at the window's start is left out; one
      // reaching past its end is listed whole.
      {R"({"start_ms": 3000, "end_ms": 12000})",
       R"({"typing":[[9000.0,10500.0,30],[11000.0,13000.0,40]],"clicks":[11000.0],"idle":[]})",
       "Read the activity (2 typing, 0 idle)"},
      // Inverted: no click, but a section spanning the whole window stays.
      {R"({"start_ms": 10400, "end_ms": 9500})",
       R"({"typing":[[9000.0,10500.0,30]],"clicks":[],"idle":[]})",
       "Read the activity (1 typing, 0 idle)"},
  };
  for (const Row& row : rows) {
    ToolContext context = testing::context_on(testing::fixture_project());
    context.activity = activity;
    const auto answer = call(context, "get_activity", row.window);
    ASSERT_TRUE(answer) << row.window << ": " << answer.error();
    EXPECT_EQ(answer->content, row.content) << row.window;
    EXPECT_EQ(answer->summary, row.summary) << row.window;
    EXPECT_FALSE(answer->changed);
    EXPECT_TRUE(answer->images.empty());
  }
}

TEST(GetActivity, AtMostThreeHundredClicks) {
  ToolContext context = minute_context();
  context.activity = ActivitySections{};
  for (int k = 0; k < 500; ++k) context.activity->clicks.push_back(100 + k * 100);
  const auto answer = call(context, "get_activity", "{}");
  ASSERT_TRUE(answer) << answer.error();
  const Json clicks = parse(answer->content)["clicks"];
  ASSERT_EQ(clicks.size(), 300u);
  EXPECT_EQ(testing::compact(clicks[0]), "100.0");
  EXPECT_EQ(testing::compact(clicks[299]), "30000.0");
}

}  // namespace
}  // namespace kr::agent
