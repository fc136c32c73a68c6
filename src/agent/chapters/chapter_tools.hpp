#pragma once
// The chapters of the video as the agent reads and edits them: the five
// chapter tools (get_chapters, set_chapters, add_chapter, update_chapter,
// remove_chapter) and the three operations they share.
//
// Chapters live in the first scene's `krChapters`, anchored in the recording
// (a source time, or the title card they start on), so that they stay with
// their moment through cuts, speed changes and new cards. Only the tools'
// answers speak of timeline times. A chapter tool stores a new list only when
// the whole call succeeds.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"
#include "engine/chapters.hpp"
#include "project/document/scene.hpp"
#include "project/timeline/chapter.hpp"

namespace kr::agent {

// A new chapter (fresh id, `title`, and the anchor of timeline time `t_ms`:
// the card's id and held time when `t_ms` falls on a title card, else the
// recording time shown there) for `scene`, which may be null. Refuses a time
// outside 0 <= t < the video's length L with "start_ms must be on the
// timeline, 0 to " + L rounded to whole ms (0 without a scene or segments).
// Stores nothing.
TextResult<project::Chapter> add_chapter_at(const project::Scene* scene, std::string title,
                                            double t_ms);

// One item of set_chapters' `chapters`: its title (title_from_input), then
// `start_ms` as a required number, then add_chapter_at on `scene`.
TextResult<project::Chapter> chapter_from_input(const core::Json& item,
                                                const project::Scene* scene);

// The first scene's chapters on the timeline, sorted by start (equal starts
// in stored order); chapters whose moment was cut are left out. `scenes` must
// not be empty.
std::vector<engine::ChapterMark> chapter_timeline_ms(const std::vector<project::Scene>& scenes);

// Stores `chapters` as the first scene's whole chapter list, in the order
// given, and answers the edit: {"chapters": [{"id", "title", "start_ms"}] on
// the timeline, "warnings": what video sites would object to}, `summary`.
// `scenes` must not be empty.
ToolOutput chapters_tool_json(std::vector<project::Scene>& scenes,
                              std::vector<project::Chapter> chapters, std::string summary);

// Runs the chapter tool `name` on `context`, or passes (kPass) for any other
// name. A project without a scene gives "the project has no scene".
FamilyAnswer run_chapter_tool(ToolContext& context, std::string_view name,
                              const core::Json& input);

// The catalogue entries of the five chapter tools, in the order above, as a
// new array on every call.
core::Json chapter_tool_definitions();

}  // namespace kr::agent
