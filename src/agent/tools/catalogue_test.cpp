#include "agent/tools/catalogue.hpp"

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "agent/tools/dispatch.hpp"
#include "core/files.hpp"
#include "core/json/json_value.hpp"
#include "core/json/json_writer.hpp"

namespace kr::agent {
namespace {

using core::Json;

std::vector<std::string> names_of(const Json& definitions) {
  std::vector<std::string> names;
  for (const Json& definition : definitions) names.push_back(definition["name"].get<std::string>());
  return names;
}

// The whole catalogue, byte for byte: wording, key order, the three
// characters outside ASCII, and 1 and 8 as integers.
TEST(ToolCatalogue, MatchesTheGoldenByteForByte) {
  const auto golden = core::read_file(KR_SOURCE_DIR "/tests/fixtures/agent/tool-definitions.json");
  ASSERT_TRUE(golden);
  std::string expected = *golden;
  ASSERT_TRUE(expected.ends_with("\n"));
  expected.pop_back();
  const std::string written = core::write_json_compact(tool_definitions());
  EXPECT_EQ(written, expected);
  for (std::string_view kept : {"1\u20134", "\u2026", "Audio \u2192 Favorites", "`count`",
                                R"("minItems":1,"maxItems":8)", R"("minimum":1})"}) {
    EXPECT_NE(written.find(kept), std::string::npos) << kept;
  }
  EXPECT_TRUE(core::json_identical(tool_definitions(), tool_definitions()));
}

TEST(ToolCatalogue, TwentyFiveUniqueToolsOfThreeKeysEach) {
  const Json definitions = tool_definitions();
  ASSERT_TRUE(definitions.is_array());
  const std::vector<std::string> names = names_of(definitions);
  ASSERT_EQ(names.size(), 25u);
  EXPECT_EQ(names.front(), "get_project");
  EXPECT_EQ(names[6], "cut");
  EXPECT_EQ(names[7], "set_speed");
  EXPECT_EQ(names[13], "get_options");
  EXPECT_EQ(names.back(), "seek");
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());

  for (const Json& definition : definitions) {
    const std::string name = definition["name"].get<std::string>();
    std::vector<std::string> keys;
    for (const auto& [key, value] : definition.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "description", "input_schema"})) << name;
    const Json& schema = definition["input_schema"];
    EXPECT_EQ(schema.begin().key(), "type") << name;
    EXPECT_TRUE(schema["properties"].is_object()) << name;
    // A tool without required fields has no "required" key, never [].
    if (schema.contains("required")) {
      EXPECT_FALSE(schema["required"].empty()) << name;
      for (const Json& field : schema["required"]) {
        EXPECT_TRUE(schema["properties"].contains(field.get<std::string>())) << name;
      }
    }
  }
}

TEST(ToolCatalogue, ZoomTargetsAndThePatchValue) {
  const Json definitions = tool_definitions();
  const Json& add = definitions[9]["input_schema"]["properties"]["target"];
  const Json& update = definitions[10]["input_schema"]["properties"]["target"];
  EXPECT_EQ(definitions[10]["name"], "update_zoom");
  EXPECT_EQ(core::write_json_compact(add["type"]), R"("object")");
  EXPECT_EQ(core::write_json_compact(add["required"]), R"(["x","y"])");
  EXPECT_EQ(core::write_json_compact(update["type"]), R"(["object","null"])");
  EXPECT_FALSE(update.contains("required"));
  const Json& ops = definitions[12]["input_schema"]["properties"]["ops"];
  EXPECT_EQ(core::write_json_compact(ops["items"]["properties"]["value"]), "{}");
}

// Every tool the dispatcher runs is in the catalogue, in catalogue order.
TEST(ToolCatalogue, TheDispatchTableFollowsTheCatalogue) {
  const std::vector<std::string> names = names_of(tool_definitions());
  std::size_t at = 0;
  for (const ProjectToolEntry& tool : project_tool_table()) {
    while (at < names.size() && names[at] != tool.name) ++at;
    ASSERT_LT(at, names.size()) << tool.name << " is missing or out of catalogue order";
  }
}

TEST(ToolCatalogue, AFamilyTextThatDoesNotReadGivesNoDefinitions) {
  EXPECT_EQ(core::write_json_compact(tool_definitions_from_text("test", "[{")), "[]");
  EXPECT_EQ(core::write_json_compact(tool_definitions_from_text("test", "{}")), "[]");
  EXPECT_EQ(core::write_json_compact(tool_definitions_from_text("test", R"([{"name": "x"}])")),
            R"([{"name":"x"}])");
}

}  // namespace
}  // namespace kr::agent
