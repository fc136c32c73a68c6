#include "agent/items/item_tools.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/items/items_test_support.hpp"
#include "core/files.hpp"
#include "core/json/json_writer.hpp"

namespace kr::agent {
namespace {

using testing::call_item;
using testing::Json;
using testing::parse;
using testing::said;
using testing::video_slice;

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// The eleven entries byte for byte. Set KR_WRITE_GOLDEN=1 to write the file
// anew after a deliberate change, and read the difference.
TEST(ItemToolCatalogue, MatchesTheGoldenByteForByte) {
  const char* path = KR_SOURCE_DIR "/tests/fixtures/agent/item-tool-definitions.json";
  const std::string written = core::write_json_compact(item_tool_definitions()) + "\n";
  if (std::getenv("KR_WRITE_GOLDEN")) {
    ASSERT_TRUE(core::atomic_write(path, written));
  }
  const auto golden = core::read_file(path);
  ASSERT_TRUE(golden);
  EXPECT_EQ(written, *golden);
  EXPECT_TRUE(core::json_identical(item_tool_definitions(), item_tool_definitions()));
}

TEST(ItemToolCatalogue, ElevenEntriesInOrderWithTheirSharedParts) {
  const Json definitions = item_tool_definitions();
  std::vector<std::string> names;
  for (const Json& definition : definitions) {
    const std::string name = definition["name"].get<std::string>();
    names.push_back(name);
    EXPECT_EQ(keys_of(definition), (std::vector<std::string>{"name", "description", "input_schema"}));
    const Json& schema = definition["input_schema"];
    // remove and set_music require nothing and have no "required" key.
    const bool requires_nothing = name == "remove" || name == "set_music";
    EXPECT_EQ(keys_of(schema), requires_nothing
                                   ? (std::vector<std::string>{"type", "properties"})
                                   : (std::vector<std::string>{"type", "properties", "required"}))
        << name;
    for (const Json& field : schema.value("required", Json::array())) {
      EXPECT_TRUE(schema["properties"].contains(field.get<std::string>())) << name;
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"add_mask", "update_mask", "add_layout",
                                             "update_layout", "remove", "set_audio_detached",
                                             "update_audio", "add_narration", "update_narration",
                                             "set_music", "add_music"}));
  const auto property = [&](std::size_t i, const char* key) {
    return core::write_json_compact(definitions[i]["input_schema"]["properties"][key]);
  };
  const Json& area = definitions[0]["input_schema"]["properties"]["areas"]["items"];
  EXPECT_EQ(keys_of(area), (std::vector<std::string>{"type", "description", "properties", "required"}));
  EXPECT_EQ(core::write_json_compact(area["required"]), R"(["x","y","width","height"])");
  EXPECT_EQ(property(0, "areas"), R"({"type":"array","items":)" + core::write_json_compact(area) +
                                      R"(,"minItems":1})");
  EXPECT_EQ(property(1, "areas"),
            R"({"type":"array","items":)" + core::write_json_compact(area) + "}");
  const std::string kinds =
      R"({"type":"string","enum":["screen-only","camera-overlay","split-screen","fullscreen-camera","cutout-camera"]})";
  EXPECT_EQ(property(2, "type"), kinds);
  EXPECT_EQ(property(3, "type"), kinds);
  EXPECT_EQ(property(7, "voice"), property(8, "voice"));
  EXPECT_NE(property(7, "voice").find(R"(simply its name, e.g. \"Tolva\")"), std::string::npos);
  EXPECT_EQ(property(9, "track"), R"({"type":["string","null"]})");
  // The narration description is one text made of three pieces.
  const std::string narration = definitions[7]["description"].get<std::string>();
  EXPECT_NE(narration.find("read online): el_eric male"), std::string::npos);
  EXPECT_NE(narration.find("read online): use it when"), std::string::npos);
  EXPECT_NE(narration.find("Narration \u2192 My voice"), std::string::npos);
}

TEST(ItemTools, OnlyTheFamilysOwnNamesAreTaken) {
  ToolContext context = testing::context_on(testing::fixture_project());
  const Json before = project_to_value(context.project);
  const Json input = parse(R"({"start_ms": 0, "end_ms": 5000, "id": "m1", "ids": ["m1"]})");
  for (const char* name : {"add_mask ", "Add_mask", "remove_all", "add_masks", "add_title",
                           "update_zoom", "", "split"}) {
    EXPECT_FALSE(run_item_tool(context, name, input)) << name;
  }
  EXPECT_TRUE(core::json_identical(before, project_to_value(context.project)));

  // An input that is not an object has no members.
  EXPECT_EQ(said(call_item(context, "update_mask", "[\"m1\"]")), "`id` is required");
  EXPECT_EQ(said(call_item(context, "add_mask", "42")), "`start_ms` must be a number");
  EXPECT_EQ(said(call_item(context, "add_mask", R"({"start_ms": "1000", "end_ms": 2000})")),
            "`start_ms` must be a number");

  ToolContext empty;
  const FamilyAnswer no_scene = run_item_tool(empty, "remove", input);
  ASSERT_TRUE(no_scene);
  EXPECT_EQ(testing::error_of(*no_scene), "the project has no scene");
}

TEST(ItemTools, OnlyTheFirstSceneChanges) {
  project::Project project = testing::fixture_project();
  project.scenes.push_back(project.scenes.front());
  project.scenes.back().id = "sc2";
  ToolContext context = testing::context_on(std::move(project));
  const Json before = project_to_value(context.project);
  ASSERT_TRUE(call_item(context, "remove", R"({"ids": ["m1", "l1"]})"));
  ASSERT_TRUE(call_item(context, "add_layout",
                        R"({"start_ms": 0, "end_ms": 5000, "type": "screen-only"})"));
  const Json after = project_to_value(context.project);
  EXPECT_TRUE(core::json_identical(before["scenes"][1], after["scenes"][1]));
  EXPECT_EQ(after["scenes"][0]["masks"].size(), 0u);
  EXPECT_EQ(after["scenes"][0]["layouts"].size(), 1u);
}

// On the fixture (a 0..10,000 at 1x; b 12,000..40,000 at 2x on
// 10,000..24,000; card c; d 40,000..56,000 on 26,000..42,000), an item over
// source 5,000..20,000 shows on 5,000..14,000.
TEST(ItemTools, UpdatedRangeKeepsTheVisibleEndsNotGiven) {
  const project::Project project = testing::fixture_project();
  const project::Scene& scene = project.scenes.front();
  struct Row {
    const char* input;
    const char* range;
  };
  const Row rows[] = {
      {R"({})", "no change"},
      {R"({"start_ms": null, "end_ms": null})", "no change"},
      {R"({"start_ms": 1000})", "1000..19999.5"},
      {R"({"end_ms": 30000})", "5000..44000"},
      {R"({"start_ms": 11000, "end_ms": 12000})", "14000..15999.5"},
      {R"({"start_ms": 60000})", "the range 0:42.0\u20130:14.0 is empty or outside the video (0:42.0 long)"},
      {R"({"start_ms": "5000"})", "`start_ms` must be a number"},
      {R"({"start_ms": 1000, "end_ms": true})", "`end_ms` must be a number"},
  };
  for (const Row& row : rows) {
    const auto range = updated_range_from_input(scene, parse(row.input), 5000, 20000);
    std::string text;
    if (!range) text = range.error();
    else if (!*range) text = "no change";
    else text = testing::value_text((*range)->start_ms) + ".." + testing::value_text((*range)->end_ms);
    EXPECT_EQ(text, row.range) << row.input;
  }
  // An item of which nothing shows has the span 0..0.
  const auto hidden = updated_range_from_input(scene, parse(R"({"end_ms": 2000})"), 10500, 11500);
  ASSERT_TRUE(hidden && *hidden);
  EXPECT_EQ((*hidden)->start_ms, 0);
  EXPECT_EQ((*hidden)->end_ms, 2000);
}

TEST(ItemTools, LookUpsTakeTheFirstExactMatch) {
  std::vector<project::Zoom> zooms(3);
  zooms[0].id = "z";
  zooms[1].id = "z1";
  zooms[2].id = "z1";
  EXPECT_EQ(find_zoom_by_id(zooms, "z1"), &zooms[1]);
  EXPECT_EQ(find_zoom_by_id(zooms, "Z1"), nullptr);
  EXPECT_EQ(find_zoom_by_id(zooms, "z1 "), nullptr);
  std::vector<project::Mask> masks(1);
  masks[0].id = "m";
  EXPECT_EQ(find_mask_by_id(masks, "m"), &masks[0]);
  EXPECT_EQ(find_mask_by_id(masks, ""), nullptr);
}

}  // namespace
}  // namespace kr::agent
