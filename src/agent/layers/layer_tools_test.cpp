#include "agent/layers/layer_tools.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/testing/tool_test_support.hpp"
#include "core/files.hpp"
#include "core/json/json_writer.hpp"

namespace kr::agent {
namespace {

using testing::Json;
using testing::parse;

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// The seven entries byte for byte. Set KR_WRITE_GOLDEN=1 to write the file
// anew after a deliberate change, and read the difference.
TEST(LayerToolCatalogue, MatchesTheGoldenByteForByte) {
  const char* path = KR_SOURCE_DIR "/tests/fixtures/agent/layer-tool-definitions.json";
  const std::string written = core::write_json_compact(layer_tool_definitions()) + "\n";
  if (std::getenv("KR_WRITE_GOLDEN")) {
    ASSERT_TRUE(core::atomic_write(path, written));
  }
  const auto golden = core::read_file(path);
  ASSERT_TRUE(golden);
  EXPECT_EQ(written, *golden);
  // The description of `content` holds a backslash and an n, not a line break.
  EXPECT_NE(written.find(R"(The title; \\n starts a new line)"), std::string::npos);
}

TEST(LayerToolCatalogue, SevenEntriesWithTheirPropertyMaps) {
  const Json definitions = layer_tool_definitions();
  ASSERT_EQ(definitions.size(), 7u);
  std::vector<std::string> names;
  for (const Json& definition : definitions) {
    names.push_back(definition["name"].get<std::string>());
    EXPECT_EQ(keys_of(definition), (std::vector<std::string>{"name", "description", "input_schema"}));
    EXPECT_EQ(keys_of(definition["input_schema"]),
              (std::vector<std::string>{"type", "properties", "required"}));
    for (const Json& field : definition["input_schema"]["required"]) {
      EXPECT_TRUE(definition["input_schema"]["properties"].contains(field.get<std::string>()));
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"add_title", "add_overlay", "update_clip",
                                             "remove_clip", "add_title_card",
                                             "remove_title_card", "set_transition"}));
  EXPECT_EQ(keys_of(definitions[0]["input_schema"]["properties"]),
            (std::vector<std::string>{"start_ms", "duration_ms", "shadow", "anim_in", "anim_out",
                                      "pinned", "content", "subtitle", "font", "size_ratio",
                                      "color", "accent_color", "align", "position"}));
  EXPECT_EQ(keys_of(definitions[1]["input_schema"]["properties"]),
            (std::vector<std::string>{"path", "start_ms", "duration_ms", "shadow", "anim_in",
                                      "anim_out", "pinned", "placement", "rect", "corner_ratio",
                                      "backdrop_blur", "backdrop_dim"}));
  EXPECT_EQ(keys_of(definitions[2]["input_schema"]["properties"]),
            (std::vector<std::string>{"id", "start_ms", "duration_ms", "shadow", "anim_in",
                                      "anim_out", "anim_ms", "pinned", "hidden", "content",
                                      "subtitle", "font", "size_ratio", "color", "accent_color",
                                      "align", "position", "placement", "rect", "corner_ratio",
                                      "backdrop_blur", "backdrop_dim"}));
  // Each property that uses a shared schema holds its own copy of it.
  EXPECT_EQ(definitions[0]["input_schema"]["properties"]["anim_in"],
            definitions[2]["input_schema"]["properties"]["anim_out"]);
  EXPECT_EQ(definitions[0]["input_schema"]["properties"]["position"],
            definitions[2]["input_schema"]["properties"]["position"]);
}

TEST(LayerTools, OnlyTheFamilysOwnNamesAreTaken) {
  ToolContext context = testing::context_on(testing::fixture_project());
  const Json before = project_to_value(context.project);
  const Json input = parse(R"({"content": "Hi", "start_ms": 0, "id": "x"})");
  for (const char* name : {"Add_title", "add_title ", "add_titles", "remove_clips", "add_chapter",
                           "update_zoom", "", "add_mask"}) {
    EXPECT_FALSE(apply_layer_tool(context, name, input)) << name;
  }
  EXPECT_TRUE(core::json_identical(before, project_to_value(context.project)));

  // An input that is not an object has no members.
  const FamilyAnswer answer = apply_layer_tool(context, "remove_clip", parse("[\"x\"]"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(testing::error_of(*answer), "`id` is required");

  ToolContext empty;
  const FamilyAnswer no_scene = apply_layer_tool(empty, "add_title", input);
  ASSERT_TRUE(no_scene);
  EXPECT_EQ(testing::error_of(*no_scene), "the project has no scene");
}

}  // namespace
}  // namespace kr::agent
