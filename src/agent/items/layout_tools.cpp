#include "agent/items/layout_tools.hpp"

#include <string>
#include <utility>

#include "agent/items/item_tools.hpp"
#include "agent/tools/clock_text.hpp"
#include "agent/tools/inputs.hpp"
#include "agent/tools/ranges.hpp"
#include "project/document/items.hpp"

namespace kr::agent {
namespace {

constexpr std::string_view kKind = "camera layout";

}  // namespace

ToolAnswer add_layout_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const double start_ms, input_required_f64(input, "start_ms"));
  KR_TRY_ASSIGN(const double end_ms, input_required_f64(input, "end_ms"));
  auto& scenes = context.project.scenes;
  KR_TRY_ASSIGN(const SourceRange range,
                check_timeline_range(first_scene_segments(context.project), start_ms, end_ms));
  KR_TRY(check_new_range_overlap(scenes, collect_layout_ranges(scenes), kKind, range.start_ms,
                                 range.end_ms));
  KR_TRY_ASSIGN(const auto type, layout_from_input(input));
  if (!type) return fail(std::string("`type` is required"));

  project::Layout layout = project::new_layout(range.start_ms, range.end_ms, *type);
  const std::string id = layout.id;
  scenes.front().layouts.push_back(std::move(layout));
  return tool_edit(core::Json{{"id", id}}, "Layout " + *type + " " + format_clock_ms(start_ms) +
                                               " \u2013 " + format_clock_ms(end_ms));
}

ToolAnswer update_layout_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const std::string id, input_required_text(input, "id"));
  auto& scenes = context.project.scenes;
  project::Layout* layout = first_with_id(scenes.front().layouts, id);
  if (!layout) return fail("no camera layout " + id);
  KR_TRY_ASSIGN(const auto range,
                updated_range_from_input(scenes.front(), input, layout->sourceStartMs,
                                         layout->sourceEndMs));
  if (range) {
    KR_TRY(check_new_range_overlap(scenes, collect_layout_ranges(scenes), kKind, range->start_ms,
                                   range->end_ms, id));
  }
  KR_TRY_ASSIGN(const auto type, layout_from_input(input));

  if (range) {
    layout->sourceStartMs = range->start_ms;
    layout->sourceEndMs = range->end_ms;
  }
  if (type) layout->type = *type;
  if (const auto disabled = input_bool(input, "disabled")) layout->isDisabled = *disabled;
  return tool_edit(core::Json{{"ok", true}}, "Changed a camera layout");
}

}  // namespace kr::agent
