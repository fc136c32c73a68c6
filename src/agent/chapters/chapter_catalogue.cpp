// The catalogue entries of the chapter tools. The descriptions are what the
// model reads; their wording is part of the contract with it.

#include <string_view>

#include "agent/chapters/chapter_tools.hpp"
#include "agent/tools/catalogue.hpp"

namespace kr::agent {
namespace {

using core::Json;

// The chapter object (an item of set_chapters, the whole input of
// add_chapter) stands as null in the entries and is filled in below.
constexpr std::string_view kChapterDefinitions = R"json(
[
  {"name": "get_chapters",
   "description": "The chapters (id, title, start_ms on the timeline) and the chapter list for a YouTube description, with what YouTube would object to (first chapter at 0:00, at least 3, each at least 10 s).",
   "input_schema": {"type": "object", "properties": {}}},
  {"name": "set_chapters",
   "description": "Replace all the chapters with this list (an empty list removes them). Use it to draft chapters for the whole video.",
   "input_schema": {"type": "object", "properties": {
     "chapters": {"type": "array", "items": null}
   }, "required": ["chapters"]}},
  {"name": "add_chapter",
   "description": "Add one chapter.",
   "input_schema": null},
  {"name": "update_chapter",
   "description": "Rename a chapter or move its start.",
   "input_schema": {"type": "object", "properties": {
     "id": {"type": "string"},
     "title": {"type": "string"},
     "start_ms": {"type": "number"}
   }, "required": ["id"]}},
  {"name": "remove_chapter",
   "description": "Remove a chapter.",
   "input_schema": {"type": "object", "properties": {
     "id": {"type": "string"}
   }, "required": ["id"]}}
]
)json";

constexpr std::string_view kChapterObject = R"json(
[{"type": "object", "properties": {
  "start_ms": {"type": "number", "description": "Where the chapter starts on the timeline, ms"},
  "title": {"type": "string", "description": "Short title, as it will read on YouTube"}
}, "required": ["start_ms", "title"]}]
)json";

}  // namespace

Json chapter_tool_definitions() {
  Json definitions = tool_definitions_from_text("chapter", kChapterDefinitions);
  const Json object = tool_definitions_from_text("chapter object", kChapterObject);
  if (definitions.size() != 5 || object.size() != 1) return definitions;
  const Json& chapter = object[0];
  definitions[1]["input_schema"]["properties"]["chapters"]["items"] = chapter;
  definitions[2]["input_schema"] = chapter;
  return definitions;
}

}  // namespace kr::agent
