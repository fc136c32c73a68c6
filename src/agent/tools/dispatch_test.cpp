#include "agent/tools/dispatch.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/testing/tool_test_support.hpp"
#include "core/json/json_pointer.hpp"

namespace kr::agent {
namespace {

using testing::compact;
using testing::FakeHost;
using testing::Json;
using testing::parse;

// Runs one call through the dispatcher, checking that a failure changed
// nothing.
ToolAnswer call(ToolContext& context, std::string_view name, std::string_view input) {
  const Json value = parse(input);
  return testing::run_checked(context,
                              [&](ToolContext& c) { return dispatch_tool(c, name, value); });
}

TEST(Dispatch, UnknownNamesAreRefusedExactlyAsSent) {
  ToolContext context = testing::context_on(testing::fixture_project());
  EXPECT_EQ(testing::error_of(call(context, "", "{}")), "unknown tool ");
  EXPECT_EQ(testing::error_of(call(context, "Get_project", "{}")), "unknown tool Get_project");
  EXPECT_EQ(testing::error_of(call(context, "seek ", "{}")), "unknown tool seek ");
  for (const ProjectToolEntry& tool : project_tool_table()) {
    EXPECT_NE(testing::error_of(dispatch_tool(context, tool.name, parse("{}"))),
              "unknown tool " + std::string(tool.name));
  }
}

TEST(Dispatch, SeekClampsOntoTheTimelineAndTheLastSeekWins) {
  ToolContext context = testing::context_on(testing::fixture_project());
  auto answer = call(context, "seek", R"({"at_ms": -500})");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->content, R"({"ok":true})");
  EXPECT_EQ(answer->summary, "Moved the playhead to 0:00.0");
  EXPECT_FALSE(answer->changed);
  EXPECT_EQ(context.seek_to, 0.0);

  answer = call(context, "seek", R"({"at_ms": 1e9})");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->summary, "Moved the playhead to 0:42.0");
  EXPECT_EQ(context.seek_to, testing::kFixtureDurationMs);
  ASSERT_TRUE(call(context, "seek", R"({"at_ms": 5300})"));
  EXPECT_EQ(context.seek_to, 5300.0);

  EXPECT_EQ(testing::error_of(call(context, "seek", R"({"at_ms": "5000"})")),
            "`at_ms` must be a number");
  EXPECT_EQ(context.seek_to, 5300.0);
}

TEST(Dispatch, GetConfigReadsAJsonPointerIntoTheProjectView) {
  ToolContext context = testing::context_on(testing::fixture_project());
  const Json view = project_to_value(context.project);
  struct Row {
    const char* input;
    const char* pointer;  // where the answer lies in the view
    const char* summary;
  };
  const Row rows[] = {
      {"{}", "/config", "Read settings /config"},
      {R"({"path": 7})", "/config", "Read settings /config"},
      {R"({"path": ""})", "", "Read settings "},
      {R"({"path": "/config/audio"})", "/config/audio", "Read settings /config/audio"},
      {R"({"path": "/config/cursor/size"})", "/config/cursor/size",
       "Read settings /config/cursor/size"},
      {R"({"path": "/scenes/0/slices/1/id"})", "/scenes/0/slices/1/id",
       "Read settings /scenes/0/slices/1/id"},
      {R"({"path": "/name"})", "/name", "Read settings /name"},
  };
  for (const Row& row : rows) {
    const auto answer = call(context, "get_config", row.input);
    ASSERT_TRUE(answer) << row.input << ": " << answer.error();
    EXPECT_EQ(answer->content, compact(*core::json_pointer_find(view, row.pointer))) << row.input;
    EXPECT_EQ(answer->summary, row.summary);
    EXPECT_FALSE(answer->changed);
  }
  EXPECT_EQ(testing::error_of(call(context, "get_config", R"({"path": "config"})")),
            "nothing at config");
  EXPECT_EQ(testing::error_of(call(context, "get_config", R"({"path": "/configs"})")),
            "nothing at /configs");
  EXPECT_EQ(testing::error_of(call(context, "get_config", R"({"path": "/config/nope"})")),
            "nothing at /config/nope");
  EXPECT_EQ(testing::error_of(call(context, "get_config", R"({"path": "/scenes/01"})")),
            "nothing at /scenes/01");
}

// A context whose answer snapshots hold projects of 1, 2, ... `count` seconds.
ToolContext with_snapshots(std::size_t count) {
  ToolContext context = testing::context_on(testing::fixture_project());
  for (std::size_t i = 1; i <= count; ++i) {
    auto snapshot = testing::project_with_slices(
        {testing::video_slice("s", 0, 1000.0 * static_cast<double>(i))});
    snapshot.name = "answer " + std::to_string(i);
    context.answer_snapshots.push_back(std::make_shared<const project::Project>(std::move(snapshot)));
  }
  return context;
}

TEST(Dispatch, UndoAnswersRestoresAnEarlierSnapshot) {
  struct Row {
    std::size_t snapshots;
    const char* input;
    const char* content;
    const char* summary;
    const char* restored;  // the name of the project afterwards
  };
  const Row rows[] = {
      {3, "{}", R"({"undone":1,"durationMs":3000.0,"answersToUndo":2})", "Undid your last answer",
       "answer 3"},
      {3, R"({"count": 0})", R"({"undone":1,"durationMs":3000.0,"answersToUndo":2})",
       "Undid your last answer", "answer 3"},
      {3, R"({"count": -3})", R"({"undone":1,"durationMs":3000.0,"answersToUndo":2})",
       "Undid your last answer", "answer 3"},
      {3, R"({"count": 2.7})", R"({"undone":2,"durationMs":2000.0,"answersToUndo":1})",
       "Undid your last 2 answers", "answer 2"},
      {3, R"({"count": 10})", R"({"undone":3,"durationMs":1000.0,"answersToUndo":0})",
       "Undid your last 3 answers", "answer 1"},
      {3, R"({"count": 1e300})", R"({"undone":3,"durationMs":1000.0,"answersToUndo":0})",
       "Undid your last 3 answers", "answer 1"},
      {4, R"({"all": true})", R"({"undone":4,"durationMs":1000.0,"answersToUndo":0})",
       "Undid your last 4 answers", "answer 1"},
      {4, R"({"all": true, "count": "x"})", R"({"undone":4,"durationMs":1000.0,"answersToUndo":0})",
       "Undid your last 4 answers", "answer 1"},
      {4, R"({"all": "yes", "count": 2})", R"({"undone":2,"durationMs":3000.0,"answersToUndo":2})",
       "Undid your last 2 answers", "answer 3"},
  };
  for (const Row& row : rows) {
    ToolContext context = with_snapshots(row.snapshots);
    const auto first = context.answer_snapshots.front();
    const auto answer = call(context, "undo_answers", row.input);
    ASSERT_TRUE(answer) << row.input << ": " << answer.error();
    EXPECT_EQ(answer->content, row.content) << row.input;
    EXPECT_EQ(answer->summary, row.summary) << row.input;
    EXPECT_TRUE(answer->changed);
    EXPECT_EQ(context.project.name, row.restored) << row.input;
    // The restored project is a copy: editing it leaves the snapshot alone.
    context.project.name = "edited";
    EXPECT_EQ(first->name, "answer 1");
  }
}

TEST(Dispatch, UndoAnswersWithNothingToUndoAndTwiceInOneTurn) {
  ToolContext context = with_snapshots(3);
  ASSERT_TRUE(call(context, "undo_answers", "{}"));
  const auto second = call(context, "undo_answers", "{}");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->content, R"({"undone":1,"durationMs":2000.0,"answersToUndo":1})");
  EXPECT_EQ(testing::error_of(call(context, "undo_answers", R"({"count": "2"})")),
            "`count` must be a number");

  ToolContext empty = testing::context_on(testing::fixture_project());
  EXPECT_EQ(testing::error_of(call(empty, "undo_answers", R"({"all": true})")),
            "there is nothing of yours to undo in this chat");
  EXPECT_EQ(empty.project.name, "Demo");
}

TEST(Dispatch, EditorRequestsNeedAHostAndQueueInOrder) {
  ToolContext alone = testing::context_on(testing::fixture_project());
  EXPECT_EQ(testing::error_of(call(alone, "transcribe", R"({"language": "de"})")),
            "not available here (no editor)");
  EXPECT_EQ(testing::error_of(call(alone, "open_export", "{}")), "not available here (no editor)");
  EXPECT_TRUE(alone.panel_actions.empty());

  auto host = std::make_shared<FakeHost>();
  ToolContext context = testing::context_on(testing::fixture_project(), host);
  const auto started = call(context, "transcribe", R"({"language": "  de "})");
  ASSERT_TRUE(started);
  EXPECT_EQ(started->content,
            R"({"started":true,"note":"Transcribing runs in the background; the transcript is not available in this turn."})");
  EXPECT_EQ(started->summary, "Started transcribing");
  EXPECT_FALSE(started->changed);
  ASSERT_TRUE(call(context, "transcribe", R"({"language": "   "})"));
  ASSERT_TRUE(call(context, "transcribe", R"({"language": 3})"));
  const auto opened = call(context, "open_export", "[]");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->content, R"({"ok":true})");
  EXPECT_EQ(opened->summary, "Opened the export dialog");
  EXPECT_EQ(context.panel_actions,
            (std::vector<PanelAction>{PanelAction::transcribe("de"),
                                      PanelAction::transcribe(std::nullopt),
                                      PanelAction::transcribe(std::nullopt),
                                      PanelAction::open_export()}));
  EXPECT_TRUE(host->calls().empty());  // the panel does the work, not the host
}

TEST(Dispatch, ForwardingReadersRefuseBeforeAnythingRuns) {
  const auto error = [](const auto& result) { return result ? std::string("ok") : result.error(); };
  EXPECT_EQ(error(read_cut_ranges(parse(R"({"ranges": {"start_ms": 0, "end_ms": 1}})"))),
            "`ranges` must be a list");
  EXPECT_EQ(error(read_cut_ranges(parse("{}"))), "`ranges` must be a list");
  EXPECT_EQ(error(read_cut_ranges(parse(R"({"ranges": [{"start_ms": 0}]})"))),
            "`end_ms` must be a number");
  EXPECT_EQ(read_cut_ranges(parse(R"({"ranges": []})"))->size(), 0u);
  EXPECT_EQ(error(read_patch_ops(parse(R"({"ops": null})"))), "`ops` must be a list");
  const Json patch = parse(R"({"ops": [{"op": "remove", "path": "/x"}]})");
  EXPECT_EQ(read_patch_ops(patch).value(), &patch["ops"]);

  const auto window = read_time_window(parse(R"({"start_ms": null})"));
  ASSERT_TRUE(window);
  EXPECT_EQ(window->start_ms, 0);
  EXPECT_EQ(window->end_ms, std::numeric_limits<double>::infinity());
  EXPECT_EQ(read_time_window(parse(R"({"start_ms": 5, "end_ms": 9})"))->end_ms, 9);
  EXPECT_EQ(error(read_time_window(parse(R"({"end_ms": "9"})"))), "`end_ms` must be a number");

  EXPECT_EQ(error(read_speed_input(parse(R"({"speed": 2})"))), "`start_ms` must be a number");
  EXPECT_EQ(error(read_speed_input(parse(R"({"start_ms": 0, "speed": 2})"))),
            "`end_ms` must be a number");
  EXPECT_EQ(error(read_speed_input(parse(R"({"start_ms": 0, "end_ms": 1})"))),
            "`speed` must be a number");
  EXPECT_EQ(read_speed_input(parse(R"({"start_ms": 0, "end_ms": 1, "speed": 2})"))->speed, 2);
}

// Every error row of the project tools here, with and without an editor:
// each leaves the document, the playhead request, the panel's queue and the
// snapshots exactly as they were.
TEST(Dispatch, EveryErrorRowLeavesTheDocumentIdentical) {
  struct Row {
    const char* name;
    const char* input;
    bool with_host;
    const char* error;
  };
  const Row rows[] = {
      {"", "{}", true, "unknown tool "},
      {"get_project ", "{}", true, "unknown tool get_project "},
      {"seek", "{}", true, "`at_ms` must be a number"},
      {"seek", R"({"at_ms": null})", true, "`at_ms` must be a number"},
      {"seek", "[1000]", true, "`at_ms` must be a number"},
      {"get_config", R"({"path": "config"})", false, "nothing at config"},
      {"get_config", R"({"path": "/scenes/0/slices/4"})", false, "nothing at /scenes/0/slices/4"},
      {"transcribe", R"({"language": "fr"})", false, "not available here (no editor)"},
      {"open_export", "{}", false, "not available here (no editor)"},
      {"undo_answers", "{}", true, "there is nothing of yours to undo in this chat"},
  };
  for (const Row& row : rows) {
    auto host = row.with_host ? std::make_shared<FakeHost>() : nullptr;
    ToolContext context = testing::context_on(testing::fixture_project(), host);
    context.seek_to = 1234;
    context.panel_actions.push_back(PanelAction::open_export());
    EXPECT_EQ(testing::error_of(call(context, row.name, row.input)), row.error)
        << row.name << " " << row.input;
  }
  // The same holds with snapshots present for a bad count.
  ToolContext context = with_snapshots(2);
  EXPECT_EQ(testing::error_of(call(context, "undo_answers", R"({"count": [1]})")),
            "`count` must be a number");
}

}  // namespace
}  // namespace kr::agent
