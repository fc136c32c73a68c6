#include "agent/tools/patch.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/testing/tool_test_support.hpp"
#include "agent/tools/dispatch.hpp"
#include "core/json/json_pointer.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using testing::compact;
using testing::error_of;
using testing::Json;
using testing::parse;

ToolAnswer patch(ToolContext& context, std::string_view input) {
  const Json value = parse(input);
  return testing::run_checked(
      context, [&](ToolContext& c) { return dispatch_tool(c, "patch_project", value); });
}

// The fixture with a title track t1 holding clip c1 and a chapter list.
ToolContext patch_context() {
  ToolContext context = testing::context_on(testing::fixture_project());
  project::Scene& scene = context.project.scenes.front();
  project::Clip clip;
  clip.id = "c1";
  clip.outputStartMs = 1000;
  clip.sourceEndMs = 2000;
  project::Track track;
  track.id = "t1";
  track.kind = project::TimelineTrackKind::Text;
  track.clips = {clip};
  project::write_scene_tracks(scene, {track});
  return context;
}

constexpr const char* kZoom =
    R"({"id":"NEW","zoom":2,"type":"manual","manualTargetPoint":{"x":0.5,"y":0.5},)"
    R"("isDisabled":false,"sourceStartMs":8000,"sourceEndMs":9000,"hasInstantAnimation":false})";

std::string zoom_op(const char* op, const char* path, const char* id) {
  std::string zoom = kZoom;
  zoom.replace(zoom.find("NEW"), 3, id);
  return std::string(R"({"op":")") + op + R"(","path":")" + path + R"(","value":)" + zoom + "}";
}

std::string ops(const std::vector<std::string>& list) {
  std::string text = R"({"ops":[)";
  for (std::size_t i = 0; i < list.size(); ++i) text += (i ? "," : "") + list[i];
  return text + "]}";
}

TEST(PatchProject, OperationsThatApply) {
  struct Row {
    std::string input;
    const char* summary;
    const char* pointer;  // a place in the view after the patch
    const char* value;    // what it holds
  };
  const Row rows[] = {
      {ops({}), "Changed 0 settings", "/name", R"("Demo")"},
      {ops({zoom_op("add", "/scenes/0/zooms/-", "z2")}), "Changed scenes/0/zooms/-",
       "/scenes/0/zooms/1/id", R"("z2")"},
      // At the list's length: appended.
      {ops({zoom_op("add", "/scenes/0/zooms/1", "z2")}), "Changed scenes/0/zooms/1",
       "/scenes/0/zooms/1/sourceEndMs", "9000.0"},
      // A later operation sees the earlier one; "+1" and leading zeros index.
      {ops({zoom_op("add", "/scenes/0/zooms/-", "z2"), zoom_op("add", "/scenes/0/zooms/+1", "z3"),
            zoom_op("add", "/scenes/0/zooms/000", "z0")}),
       "Changed 3 settings", "/scenes/0/zooms", nullptr},
      {ops({R"({"op":"replace","path":"/config/cursor/size","value":10})"}), "Changed cursor/size",
       "/config/cursor/size", "10.0"},
      {ops({R"({"op":"add","path":"/data/a~1b","value":1},{"op":"add","path":"/data/m~0n","value":[]})"}),
       "Changed 2 settings", "/data", R"({"a/b":1,"m~n":[]})"},
      {ops({R"({"op":"replace","path":"/scenes/0/slices/2/krCard/durationMs","value":500})"}),
       "Changed scenes/0/slices/2/krCard/durationMs", "/scenes/0/slices/2/krCard/durationMs",
       "500.0"},
      {ops({R"({"op":"remove","path":"/scenes/0/masks/0"})",
            R"({"op":"replace","path":"/scenes/0/krTracks/0/clips/0/outputStartMs","value":1500})"}),
       "Changed 2 settings", "/scenes/0/masks", "[]"},
      {ops({R"({"op":"add","path":"/name","value":"Launch","extra":"ignored"})"}), "Changed name",
       "/name", R"("Launch")"},
  };
  for (const Row& row : rows) {
    ToolContext context = patch_context();
    const auto answer = patch(context, row.input);
    ASSERT_TRUE(answer) << row.input << ": " << answer.error();
    EXPECT_EQ(answer->content, R"({"ok":true})");
    EXPECT_EQ(answer->summary, row.summary) << row.input;
    EXPECT_TRUE(answer->changed);
    const Json view = project_to_value(context.project);
    const Json* found = core::json_pointer_find(view, row.pointer);
    ASSERT_NE(found, nullptr) << row.input;
    if (row.value) {
      EXPECT_EQ(compact(*found), row.value) << row.input;
    }
  }
}

TEST(PatchProject, AnEmptyPatchKeepsTheDocument) {
  ToolContext context = patch_context();
  const Json before = project_to_value(context.project);
  ASSERT_TRUE(patch(context, ops({})));
  EXPECT_EQ(compact(project_to_value(context.project)), compact(before));
}

TEST(PatchProject, ListsKeepTheirOrder) {
  ToolContext context = patch_context();
  ASSERT_TRUE(patch(context, ops({zoom_op("add", "/scenes/0/zooms/-", "z2"),
                                  zoom_op("add", "/scenes/0/zooms/+1", "z3"),
                                  zoom_op("add", "/scenes/0/zooms/000", "z0")})));
  std::string ids;
  for (const project::Zoom& zoom : context.project.scenes.front().zooms) ids += zoom.id + " ";
  EXPECT_EQ(ids, "z0 z1 z3 z2 ");

  // An existing member is replaced in its place; a removed one's place goes
  // to the last member.
  // The document is held while its members are walked (a temporary's
  // member would be gone before the loop reads it).
  Json keys_before = Json::array();
  const Json before = project_to_value(context.project);
  for (const auto& [key, value] : before["config"]["cursor"].items()) keys_before.push_back(key);
  ASSERT_TRUE(patch(context, ops({R"({"op":"add","path":"/config/cursor/size","value":2})"})));
  Json keys_after = Json::array();
  const Json after = project_to_value(context.project);
  for (const auto& [key, value] : after["config"]["cursor"].items()) keys_after.push_back(key);
  EXPECT_EQ(compact(keys_after), compact(keys_before));
  ASSERT_TRUE(patch(context, ops({R"({"op":"add","path":"/data/a","value":1})",
                                  R"({"op":"add","path":"/data/b","value":2})",
                                  R"({"op":"add","path":"/data/c","value":3})",
                                  R"({"op":"remove","path":"/data/a"})"})));
  EXPECT_EQ(compact(project_to_value(context.project)["data"]), R"({"c":3,"b":2})");
}

TEST(PatchProject, RefusalsLeaveTheDocumentAsItWas) {
  struct Row {
    std::string input;
    const char* error;
  };
  const Row rows[] = {
      {R"({"ops": {}})", "`ops` must be a list"},
      {ops({"1"}), "each op needs `op`"},
      {ops({R"({"path":"/name","value":"x"})"}), "each op needs `op`"},
      {ops({R"({"op":"add","path":7,"value":"x"})"}), "each op needs `path`"},
      {ops({R"({"op":"replace","path":"/version","value":"5"})"}), "/version cannot be changed"},
      {ops({R"({"op":"remove","path":"/id"})"}), "/id cannot be changed"},
      {ops({R"({"op":"replace","path":"/createdAt","value":"2020-01-01T00:00:00Z"})"}),
       "/createdAt cannot be changed"},
      {ops({R"({"op":"replace","path":"config","value":{}})"}),
       "`config` is not a JSON pointer (it starts with /)"},
      {ops({R"({"op":"replace","path":"config/cursor/size","value":2})"}),
       "nothing at config/cursor"},
      {ops({R"({"op":"add","path":"/scenes/3/zooms/-","value":{}})"}), "nothing at /scenes/3/zooms"},
      // The parent is looked at before the op's name.
      {ops({R"({"op":"move","path":"/nope/x"})"}), "nothing at /nope"},
      {ops({R"({"op":"move","path":"/name"})"}),
       "unsupported op `move` (use replace, add or remove)"},
      // A failing second operation keeps the first one out too.
      {ops({R"({"op":"replace","path":"/name","value":"New"})",
            R"({"op":"replace","path":"/nope","value":1})"}),
       "nothing at /nope to replace (use add)"},
      {ops({zoom_op("add", "/scenes/0/zooms/2", "z2")}),
       "index 2 is past the end of /scenes/0/zooms"},
      {ops({zoom_op("replace", "/scenes/0/zooms/+1", "z2")}),
       "nothing at /scenes/0/zooms/+1 to replace (use add)"},
      {ops({zoom_op("replace", "/scenes/0/zooms/1", "z2")}),
       "nothing at /scenes/0/zooms/1 to replace (use add)"},
      {ops({zoom_op("add", "/scenes/0/zooms/x", "z2")}), "bad array index in /scenes/0/zooms/x"},
      {ops({zoom_op("add", "/scenes/0/zooms/-1", "z2")}),
       "bad array index in /scenes/0/zooms/-1"},
      {ops({zoom_op("add", "/scenes/0/zooms/99999999999999999999", "z2")}),
       "bad array index in /scenes/0/zooms/99999999999999999999"},
      {ops({R"({"op":"remove","path":"/scenes/0/zooms/-"})"}), "bad array index in /scenes/0/zooms/-"},
      {ops({R"({"op":"remove","path":"/scenes/0/zooms/1"})"}), "nothing at /scenes/0/zooms/1"},
      {ops({R"({"op":"remove","path":"/config/nope"})"}), "nothing at /config/nope"},
      {ops({R"({"op":"replace","path":"/config/nope","value":1})"}),
       "nothing at /config/nope to replace (use add)"},
      {ops({R"({"op":"add","path":"/config/cursor"})"}), "`add` at /config/cursor needs a value"},
      {ops({R"({"op":"replace","path":"/name"})"}), "`replace` at /name needs a value"},
      {ops({R"({"op":"add","path":"/name/x","value":1})"}), "/name is not an object or a list"},
      {ops({R"({"op":"remove","path":"/scenes/0/id/x"})"}),
       "/scenes/0/id is not an object or a list"},
      // The read-back decides what may stand where.
      {ops({R"({"op":"remove","path":"/config"})"}),
       "the patched project is not valid: missing field `config`"},
      {ops({R"({"op":"replace","path":"/name","value":null})"}),
       "the patched project is not valid: invalid type: null, expected a string"},
      {ops({R"({"op":"replace","path":"/scenes/0/slices","value":[]})"}),
       "the project needs a scene with at least one clip"},
      {ops({R"({"op":"replace","path":"/scenes","value":[]})"}),
       "the project needs a scene with at least one clip"},
      // A timeline list never takes an entry it would drop.
      {ops({R"({"op":"replace","path":"/scenes/0/krTracks/0/clips/0/outputStartMs","value":"x"})"}),
       R"(the patched project is not valid: invalid type: string "x", expected f64)"},
      {ops({R"({"op":"replace","path":"/scenes/0/krTracks","value":null})"}),
       "the patched project is not valid: invalid type: null, expected a sequence"},
      {ops({R"({"op":"add","path":"/scenes/0/krChapters","value":[{"id":"ch1"}]})"}),
       "the patched project is not valid: missing field `title`"},
      {ops({R"({"op":"add","path":"/scenes/0","value":{}})"}),
       "the patched project is not valid: missing field `type`"},
  };
  for (const Row& row : rows) {
    ToolContext context = patch_context();
    EXPECT_EQ(error_of(patch(context, row.input)), row.error) << row.input;
  }
}

TEST(PatchProject, AnUnreadableEntryLeftAloneBlocksNoOtherPatch) {
  ToolContext context = patch_context();
  project::Scene& scene = context.project.scenes.front();
  scene.extra["krChapters"] = parse(R"([{"broken":true}])");
  auto answer = patch(context, ops({R"({"op":"replace","path":"/name","value":"Other"})"}));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(context.project.name, "Other");
  // A patch reaching into that list must leave it readable.
  answer = patch(context, ops({R"({"op":"remove","path":"/scenes/0/krChapters/0/broken"})"}));
  EXPECT_EQ(error_of(answer), "the patched project is not valid: missing field `id`");
  answer = patch(context, ops({R"({"op":"replace","path":"/scenes/0/krChapters","value":[]})"}));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(compact(project_to_value(context.project)["scenes"][0]["krChapters"]), "[]");
}

TEST(PatchProject, Summaries) {
  EXPECT_EQ(summarize_config_change("/config/cursor/size"), "cursor/size");
  EXPECT_EQ(summarize_config_change("/config/styles/background/blur"), "styles/background/blur");
  EXPECT_EQ(summarize_config_change("/config//config/x"), "x");
  EXPECT_EQ(summarize_config_change("/config/config/x"), "config/x");
  EXPECT_EQ(summarize_config_change("//name"), "name");
  EXPECT_EQ(summarize_config_change("/config"), "config");
}

}  // namespace
}  // namespace kr::agent
