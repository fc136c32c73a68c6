#include "agent/chapters/chapter_tools.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "agent/tools/clock_text.hpp"
#include "agent/tools/inputs.hpp"
#include "core/id.hpp"
#include "engine/timeline.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using core::Json;

double video_length_ms(const engine::SegmentList& segments) {
  return segments.empty() ? 0 : segments[segments.size() - 1].output_end_ms;
}

// A length for a message: whole milliseconds, halves away from zero.
std::string whole_ms_text(double ms) {
  if (!std::isfinite(ms)) return "0";
  return std::to_string(std::llround(ms));
}

Json chapter_marks_value(const std::vector<engine::ChapterMark>& marks) {
  Json list = Json::array();
  for (const engine::ChapterMark& mark : marks) {
    Json entry = Json::object();
    entry["id"] = mark.id;
    entry["title"] = mark.title;
    entry["start_ms"] = whole_ms_value(mark.output_ms);
    list.push_back(std::move(entry));
  }
  return list;
}

Json text_list(const std::vector<std::string>& texts) {
  Json list = Json::array();
  for (const std::string& text : texts) list.push_back(text);
  return list;
}

ToolAnswer get_chapters_tool(ToolContext& context, const Json&) {
  const project::Scene& scene = context.project.scenes.front();
  const engine::SegmentList segments = engine::timeline_segments(scene.slices);
  const std::vector<engine::ChapterMark> marks = engine::chapters_on_timeline(scene, segments);
  const engine::ChapterList listing = engine::youtube_chapters(marks, video_length_ms(segments));
  const std::size_t stored = project::read_scene_chapters(scene).size();
  Json result = Json::object();
  result["chapters"] = chapter_marks_value(marks);
  result["youtube"] = listing.text;
  result["warnings"] = text_list(listing.warnings);
  if (stored > marks.size()) result["cut_chapters"] = stored - marks.size();
  return tool_reading(result, "Read " + std::to_string(marks.size()) + " chapters");
}

ToolAnswer set_chapters_tool(ToolContext& context, const Json& input) {
  const Json* items = core::json_member(input, "chapters");
  if (items == nullptr || !items->is_array()) {
    return fail(std::string("`chapters` must be a list"));
  }
  std::vector<project::Scene>& scenes = context.project.scenes;
  std::vector<project::Chapter> chapters;
  chapters.reserve(items->size());
  for (const Json& item : *items) {
    KR_TRY_ASSIGN(auto chapter, chapter_from_input(item, &scenes.front()));
    chapters.push_back(std::move(chapter));
  }
  std::string summary = chapters.empty() ? std::string("Removed the chapters")
                                         : "Set " + std::to_string(chapters.size()) + " chapters";
  return chapters_tool_json(scenes, std::move(chapters), std::move(summary));
}

ToolAnswer add_chapter_tool(ToolContext& context, const Json& input) {
  KR_TRY_ASSIGN(auto start_ms, input_required_f64(input, "start_ms"));
  KR_TRY_ASSIGN(auto title, title_from_input(input));
  std::vector<project::Scene>& scenes = context.project.scenes;
  std::string summary = "Chapter \u201c" + title + "\u201d at " + format_clock_ms(start_ms);
  KR_TRY_ASSIGN(auto chapter, add_chapter_at(&scenes.front(), std::move(title), start_ms));
  std::vector<project::Chapter> chapters = project::read_scene_chapters(scenes.front());
  chapters.push_back(std::move(chapter));
  return chapters_tool_json(scenes, std::move(chapters), std::move(summary));
}

ToolAnswer update_chapter_tool(ToolContext& context, const Json& input) {
  KR_TRY_ASSIGN(auto id, input_required_text(input, "id"));
  std::vector<project::Scene>& scenes = context.project.scenes;
  std::vector<project::Chapter> chapters = project::read_scene_chapters(scenes.front());
  auto found = std::find_if(chapters.begin(), chapters.end(),
                            [&](const project::Chapter& chapter) { return chapter.id == id; });
  if (found == chapters.end()) return fail("no chapter " + id);
  if (core::json_member(input, "title") != nullptr) {
    KR_TRY_ASSIGN(auto title, title_from_input(input));
    found->title = std::move(title);
  }
  KR_TRY_ASSIGN(auto start_ms, input_optional_f64(input, "start_ms"));
  if (start_ms) {
    KR_TRY_ASSIGN(auto placed, add_chapter_at(&scenes.front(), found->title, *start_ms));
    found->sourceMs = placed.sourceMs;
    found->card = std::move(placed.card);
  }
  std::string summary = "Updated chapter \u201c" + found->title + "\u201d";
  return chapters_tool_json(scenes, std::move(chapters), std::move(summary));
}

ToolAnswer remove_chapter_tool(ToolContext& context, const Json& input) {
  KR_TRY_ASSIGN(auto id, input_required_text(input, "id"));
  std::vector<project::Scene>& scenes = context.project.scenes;
  std::vector<project::Chapter> chapters = project::read_scene_chapters(scenes.front());
  const std::size_t removed = std::erase_if(
      chapters, [&](const project::Chapter& chapter) { return chapter.id == id; });
  if (removed == 0) return fail("no chapter " + id);
  return chapters_tool_json(scenes, std::move(chapters), "Removed a chapter");
}

using ChapterTool = ToolAnswer (*)(ToolContext& context, const Json& input);

struct ChapterToolEntry {
  std::string_view name;
  ChapterTool run;
};

// In catalogue order.
constexpr std::array<ChapterToolEntry, 5> kChapterTools = {{
    {"get_chapters", get_chapters_tool},
    {"set_chapters", set_chapters_tool},
    {"add_chapter", add_chapter_tool},
    {"update_chapter", update_chapter_tool},
    {"remove_chapter", remove_chapter_tool},
}};

}  // namespace

TextResult<project::Chapter> add_chapter_at(const project::Scene* scene, std::string title,
                                            double t_ms) {
  const engine::SegmentList segments =
      scene ? engine::timeline_segments(scene->slices) : engine::SegmentList();
  const double length = video_length_ms(segments);
  if (!(t_ms >= 0 && t_ms < length)) {
    return fail("start_ms must be on the timeline, 0 to " + whole_ms_text(length));
  }
  engine::TimeAnchor anchor = engine::card_at_time(*scene, segments, t_ms);
  project::Chapter chapter;
  chapter.id = core::new_id();
  chapter.title = std::move(title);
  chapter.sourceMs = anchor.source_ms;
  chapter.card = std::move(anchor.card);
  return chapter;
}

TextResult<project::Chapter> chapter_from_input(const Json& item, const project::Scene* scene) {
  KR_TRY_ASSIGN(auto title, title_from_input(item));
  KR_TRY_ASSIGN(auto start_ms, input_required_f64(item, "start_ms"));
  return add_chapter_at(scene, std::move(title), start_ms);
}

std::vector<engine::ChapterMark> chapter_timeline_ms(const std::vector<project::Scene>& scenes) {
  const project::Scene& scene = scenes.front();
  return engine::chapters_on_timeline(scene, engine::timeline_segments(scene.slices));
}

ToolOutput chapters_tool_json(std::vector<project::Scene>& scenes,
                              std::vector<project::Chapter> chapters, std::string summary) {
  project::Scene& scene = scenes.front();
  project::write_scene_chapters(scene, std::move(chapters));
  const engine::SegmentList segments = engine::timeline_segments(scene.slices);
  const std::vector<engine::ChapterMark> marks = engine::chapters_on_timeline(scene, segments);
  const engine::ChapterList listing = engine::youtube_chapters(marks, video_length_ms(segments));
  Json result = Json::object();
  result["chapters"] = chapter_marks_value(marks);
  result["warnings"] = text_list(listing.warnings);
  return tool_edit(result, std::move(summary));
}

FamilyAnswer run_chapter_tool(ToolContext& context, std::string_view name, const Json& input) {
  for (const ChapterToolEntry& entry : kChapterTools) {
    if (entry.name != name) continue;
    if (context.project.scenes.empty()) {
      return ToolAnswer(fail(std::string("the project has no scene")));
    }
    return entry.run(context, input);
  }
  return kPass;
}

}  // namespace kr::agent
