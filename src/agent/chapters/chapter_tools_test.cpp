#include "agent/chapters/chapter_tools.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/items/items_test_support.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using testing::ItemRow;
using testing::Json;
using testing::context_on;
using testing::fixture_project;
using testing::parse;
using testing::project_with_slices;
using testing::run_checked;
using testing::said;
using testing::video_slice;

ToolAnswer call_chapter(ToolContext& context, std::string_view name, std::string_view input) {
  return testing::call_family(run_chapter_tool, context, name, input);
}

std::string chapters_text(const ToolContext& context) {
  return testing::list_of(context, "/scenes/0/krChapters", {"id", "title", "sourceMs", "card"});
}

project::Chapter chapter(std::string id, std::string title, double source_ms) {
  project::Chapter made;
  made.id = std::move(id);
  made.title = std::move(title);
  made.sourceMs = source_ms;
  return made;
}

// The fixture (a@0, b@10000 at 2x from source 12,000, the card c@24000,
// d@26000; 42 s) with chapters at source 0, inside the cut (11,000) and at
// 30,000 (output 19,000).
ToolContext fixture_with_chapters() {
  ToolContext context = context_on(fixture_project());
  project::write_scene_chapters(context.project.scenes.front(),
                                {chapter("k1", "Start", 0), chapter("k2", "Cut", 11000),
                                 chapter("k3", "Late", 30000)});
  return context;
}

ToolContext fixture() { return context_on(fixture_project()); }

// One clip of 65,432.6 ms.
ToolContext odd_length() {
  return context_on(project_with_slices({video_slice("a", 0, 65432.6)}));
}

ToolContext no_segments() { return context_on(project_with_slices({})); }

constexpr const char* kStored = "k1 Start 0 - | k2 Cut 11000 - | k3 Late 30000 -";
constexpr const char* kNew = "0123456789";

TEST(ChapterTools, GetChapters) {
  const std::vector<ItemRow> rows = {
      {fixture_with_chapters, "null", "",
       R"({"chapters":[{"id":"k1","title":"Start","start_ms":0.0},{"id":"k3","title":"Late",)"
       R"("start_ms":19000.0}],"youtube":"00:00 Start\n00:19 Late","warnings":["YouTube shows chapters only when there are at least 3."],"cut_chapters":1})"
       " Read 2 chapters (no change)"},
      {fixture, "{}", "", R"({"chapters":[],"youtube":"","warnings":["There are no chapters yet."]} Read 0 chapters (no change))"},
  };
  testing::run_item_rows("get_chapters", rows, chapters_text, {}, call_chapter);
}

TEST(ChapterTools, SetAndAddChapters) {
  const std::string id = kNew;
  const std::vector<ItemRow> rows = {
      {fixture_with_chapters, R"({"chapters": []})", "absent",
       R"({"chapters":[],"warnings":["There are no chapters yet."]} Removed the chapters)"},
      {fixture_with_chapters,
       R"({"chapters": [{"title": " Intro ", "start_ms": 0}, {"title": "On the card", "start_ms": 25000}]})",
       "0123456789 Intro 0 - | GHIJKLMNOP On the card 40000 c",
       R"({"chapters":[{"id":"0123456789","title":"Intro","start_ms":0.0},)"
       R"({"id":"GHIJKLMNOP","title":"On the card","start_ms":24000.0}],)"
       R"("warnings":["YouTube shows chapters only when there are at least 3."]} Set 2 chapters)"},
      // The second item fails: nothing is stored.
      {fixture_with_chapters,
       R"({"chapters": [{"title": "Intro", "start_ms": 0}, {"title": "Late", "start_ms": 42000}]})", "",
       "start_ms must be on the timeline, 0 to 42000"},
      {fixture_with_chapters, R"({"chapters": [{"start_ms": 0}]})", "", "`title` is required"},
      {fixture_with_chapters, R"({"chapters": [{"title": "A", "start_ms": "0"}]})", "",
       "`start_ms` must be a number"},
      {fixture_with_chapters, R"({"chapters": {}})", "", "`chapters` must be a list"},
      {fixture_with_chapters, R"({"title": "Intro", "start_ms": 12345.6})",
       std::string(kStored) + " | " + id + " Intro 16691.2 -",
       R"({"chapters":[{"id":"k1","title":"Start","start_ms":0.0},{"id":")" + id +
           R"(","title":"Intro","start_ms":12346.0},{"id":"k3","title":"Late","start_ms":19000.0}],)"
           R"("warnings":["“Intro” is shorter than 10 s; YouTube needs every chapter to be at least that long."]} Chapter “Intro” at 0:12.3)"},
      {odd_length, R"({"title": "Intro", "start_ms": 65300})", id + " Intro 65300 -",
       R"({"chapters":[{"id":")" + id +
           R"(","title":"Intro","start_ms":65300.0}],"warnings":["YouTube starts the first chapter at 0:00, so “Intro” is listed there instead of 01:05.","YouTube shows chapters only when there are at least 3."]} Chapter “Intro” at 1:05.3)"},
      {odd_length, R"({"title": "Intro", "start_ms": 65432.6})", "",
       "start_ms must be on the timeline, 0 to 65433"},
      {fixture, R"({"title": "Intro", "start_ms": -1})", "", "start_ms must be on the timeline, 0 to 42000"},
      {no_segments, R"({"title": "Intro", "start_ms": 0})", "", "start_ms must be on the timeline, 0 to 0"},
      {fixture, R"({"title": "   ", "start_ms": 0})", "", "`title` is required"},
      // The start is read first.
      {fixture, R"({"title": "   "})", "", "`start_ms` must be a number"},
  };
  testing::run_item_rows("set_chapters", std::span(rows).first(6), chapters_text,
                         {"/scenes/0/krChapters"}, call_chapter);
  testing::run_item_rows("add_chapter", std::span(rows).subspan(6), chapters_text,
                         {"/scenes/0/krChapters"}, call_chapter);
}

TEST(ChapterTools, UpdateAndRemoveChapters) {
  const std::string late =
      R"({"chapters":[{"id":"k1","title":"Start","start_ms":0.0},{"id":"k3","title":"Late","start_ms":19000.0}],)"
      R"("warnings":["YouTube shows chapters only when there are at least 3."]})";
  const std::vector<ItemRow> update_rows = {
      {fixture_with_chapters, R"({"id": "k3"})", kStored, late + " Updated chapter “Late”"},
      {fixture_with_chapters, R"({"id": "k3", "title": " Later ", "start_ms": null})",
       "k1 Start 0 - | k2 Cut 11000 - | k3 Later 30000 -",
       R"({"chapters":[{"id":"k1","title":"Start","start_ms":0.0},{"id":"k3","title":"Later","start_ms":19000.0}],)"
       R"("warnings":["YouTube shows chapters only when there are at least 3."]} Updated chapter “Later”)"},
      // Moved onto the card, and back out of the cut.
      {fixture_with_chapters, R"({"id": "k2", "start_ms": 24500})",
       "k1 Start 0 - | k2 Cut 40000 c | k3 Late 30000 -",
       R"({"chapters":[{"id":"k1","title":"Start","start_ms":0.0},{"id":"k3","title":"Late","start_ms":19000.0},)"
       R"({"id":"k2","title":"Cut","start_ms":24000.0}],"warnings":["“Late” is shorter than 10 s; YouTube needs every chapter to be at least that long."]} Updated chapter “Cut”)"},
      {fixture_with_chapters, R"({"id": "k9"})", "", "no chapter k9"},
      {fixture_with_chapters, R"({"id": 3})", "", "`id` is required"},
      {fixture_with_chapters, R"({"id": "k3", "title": null})", "", "`title` is required"},
      {fixture_with_chapters, R"({"id": "k3", "start_ms": "1"})", "", "`start_ms` must be a number"},
      {fixture_with_chapters, R"({"id": "k3", "title": "New", "start_ms": 42000})", "",
       "start_ms must be on the timeline, 0 to 42000"},
  };
  testing::run_item_rows("update_chapter", update_rows, chapters_text, {"/scenes/0/krChapters"},
                         call_chapter);
  const std::vector<ItemRow> remove_rows = {
      {fixture_with_chapters, R"({"id": "k1"})", "k2 Cut 11000 - | k3 Late 30000 -",
       R"({"chapters":[{"id":"k3","title":"Late","start_ms":19000.0}],"warnings":["YouTube starts the first chapter at 0:00, so “Late” is listed there instead of 00:19.","YouTube shows chapters only when there are at least 3."]} Removed a chapter)"},
      {fixture_with_chapters, R"({"id": "k4"})", "", "no chapter k4"},
      {fixture_with_chapters, R"({})", "", "`id` is required"},
  };
  testing::run_item_rows("remove_chapter", remove_rows, chapters_text, {"/scenes/0/krChapters"},
                         call_chapter);
}

// A chapter set on a card keeps to the card when the clips before it go.
TEST(ChapterTools, AChapterOnACardFollowsTheCard) {
  ToolContext context = fixture();
  ASSERT_TRUE(call_chapter(context, "add_chapter", R"({"title": "Card", "start_ms": 25999})"));
  std::vector<project::Slice>& slices = context.project.scenes.front().slices;
  slices.erase(slices.begin(), slices.begin() + 2);
  const std::vector<engine::ChapterMark> marks = chapter_timeline_ms(context.project.scenes);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].output_ms, 0);
}

TEST(ChapterTools, OtherNamesPass) {
  ToolContext context = fixture();
  for (std::string_view name : {"get_chapter", "Add_chapter", "add_chapter ", ""}) {
    EXPECT_FALSE(run_chapter_tool(context, name, Json::object())) << name;
  }
  ToolContext empty = context_on(fixture_project());
  empty.project.scenes.clear();
  EXPECT_EQ(said(*run_chapter_tool(empty, "get_chapters", Json())), "the project has no scene");
}

TEST(ChapterToolCatalogue, FiveEntriesSharingTheChapterObject) {
  const Json definitions = chapter_tool_definitions();
  ASSERT_EQ(definitions.size(), 5u);
  std::vector<std::string> names;
  for (const Json& definition : definitions) names.push_back(definition["name"].get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"get_chapters", "set_chapters", "add_chapter",
                                             "update_chapter", "remove_chapter"}));
  EXPECT_EQ(testing::compact(definitions[0]["input_schema"]), R"({"type":"object","properties":{}})");
  EXPECT_TRUE(core::json_identical(definitions[1]["input_schema"]["properties"]["chapters"]["items"],
                                   definitions[2]["input_schema"]));
  EXPECT_EQ(testing::compact(definitions[2]["input_schema"]),
            R"({"type":"object","properties":{"start_ms":{"type":"number","description":"Where the chapter starts on the timeline, ms"},)"
            R"("title":{"type":"string","description":"Short title, as it will read on YouTube"}},"required":["start_ms","title"]})");
  EXPECT_EQ(testing::compact(definitions[3]["input_schema"]),
            R"({"type":"object","properties":{"id":{"type":"string"},"title":{"type":"string"},"start_ms":{"type":"number"}},"required":["id"]})");
}

}  // namespace
}  // namespace kr::agent
