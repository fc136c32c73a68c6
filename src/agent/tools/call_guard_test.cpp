#include "agent/tools/call_guard.hpp"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "agent/testing/tool_test_support.hpp"

namespace kr::agent {
namespace {

using testing::Json;

// A tool that edits everything the guard keeps, step by step, and fails at
// the end when asked to.
ToolAnswer half_edit(ToolContext& context, bool fail_at_end) {
  project::Scene& scene = context.project.scenes.front();
  scene.zooms.clear();
  scene.slices.pop_back();
  scene.extra["krChapters"] = Json::array();
  context.project.config.audio.volume = 0.1;
  context.seek_to = 99;
  context.panel_actions.push_back(PanelAction::open_export());
  context.answer_snapshots.clear();
  if (fail_at_end) return fail(std::string("`level` must be a number"));
  return tool_edit(Json{{"ok", true}}, "Changed things");
}

ToolContext busy_context() {
  ToolContext context = testing::context_on(testing::fixture_project());
  context.seek_to = 5;
  context.panel_actions.push_back(PanelAction::transcribe("de"));
  context.answer_snapshots.push_back(
      std::make_shared<const project::Project>(testing::fixture_project()));
  return context;
}

TEST(CallGuard, AFailedCallChangesNothing) {
  ToolContext context = busy_context();
  const auto answer = testing::run_checked(context, [](ToolContext& c) { return run_guarded(c, "update_zoom", [](ToolContext& g) { return half_edit(g, true); });
  });
  EXPECT_EQ(testing::error_of(answer), "`level` must be a number");
}

TEST(CallGuard, ASuccessfulCallKeepsItsEdits) {
  ToolContext context = busy_context();
  const auto answer = run_guarded(context, "update_zoom", [](ToolContext& c) { return half_edit(c, false); });
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->changed);
  EXPECT_TRUE(context.project.scenes.front().zooms.empty());
  EXPECT_EQ(context.project.scenes.front().slices.size(), 3u);
  EXPECT_EQ(context.project.config.audio.volume, 0.1);
  EXPECT_EQ(context.seek_to, 99.0);
  EXPECT_EQ(context.panel_actions.size(), 2u);
  EXPECT_TRUE(context.answer_snapshots.empty());
}

TEST(CallGuard, PutsBackAFirstSceneThatWasRemoved) {
  ToolContext context = busy_context();
  const Json before = project_to_value(context.project);
  const auto answer = run_guarded(context, "patch_project", [](ToolContext& c) -> ToolAnswer {
    c.project.scenes.clear();
    return fail(std::string("the patched project is not valid: missing field `id`"));
  });
  EXPECT_FALSE(answer);
  EXPECT_TRUE(core::json_identical(before, project_to_value(context.project)));

  // Without a scene there is none to keep or put back.
  ToolContext empty;
  EXPECT_FALSE(run_guarded(empty, "cut", [](ToolContext&) -> ToolAnswer { return fail(std::string("x")); }));
  EXPECT_TRUE(empty.project.scenes.empty());
}

TEST(CallGuard, ReadingToolsKeepNoCopyOfTheProject) {
  for (const char* name : {"get_project", "get_config", "seek", "view_frames", "favorite_music",
                           "transcribe", "open_export", "get_chapters"}) {
    EXPECT_TRUE(tool_only_reads(name)) << name;
  }
  for (const char* name : {"", "Get_project", "seek ", "use_music", "undo_answers", "add_chapter",
                           "patch_project", "no_such_tool"}) {
    EXPECT_FALSE(tool_only_reads(name)) << name;
  }
  // A reading that fails has its requests for the editor put back; the
  // project it is trusted not to touch.
  ToolContext context = busy_context();
  const auto answer = run_guarded(context, "seek", [](ToolContext& c) {
    return half_edit(c, true);
  });
  EXPECT_FALSE(answer);
  EXPECT_EQ(context.seek_to, 5.0);
  EXPECT_EQ(context.panel_actions.size(), 1u);
  EXPECT_EQ(context.answer_snapshots.size(), 1u);
  EXPECT_TRUE(context.project.scenes.front().zooms.empty());
}

}  // namespace
}  // namespace kr::agent
