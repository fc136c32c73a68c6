#include "agent/items/mask_tools.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "agent/items/item_tools.hpp"
#include "agent/tools/clock_text.hpp"
#include "agent/tools/inputs.hpp"
#include "agent/tools/ranges.hpp"

namespace kr::agent {
namespace {

constexpr std::string_view kBlurType = "sensitive-data";
constexpr double kLeastBlur = 4;
constexpr double kMostBlur = 100;

std::string_view type_label(std::string_view type) {
  return type == "highlight" ? "Highlight" : "Blur";
}

}  // namespace

TextResult<std::optional<std::vector<project::Rect>>> areas_from_input(const core::Json& input,
                                                                       double frame_width,
                                                                       double frame_height) {
  const core::Json* areas = core::json_member(input, "areas");
  const auto* items = areas ? areas->get_ptr<const core::Json::array_t*>() : nullptr;
  if (!items) return std::optional<std::vector<project::Rect>>();
  std::vector<project::Rect> rects;
  rects.reserve(items->size());
  for (const core::Json& item : *items) {
    KR_TRY_ASSIGN(const project::Rect rect, area_from_input(item, frame_width, frame_height));
    rects.push_back(rect);
  }
  return std::optional<std::vector<project::Rect>>(std::move(rects));
}

ToolAnswer add_mask_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const double start_ms, input_required_f64(input, "start_ms"));
  KR_TRY_ASSIGN(const double end_ms, input_required_f64(input, "end_ms"));
  auto& scenes = context.project.scenes;
  KR_TRY_ASSIGN(const SourceRange range,
                check_timeline_range(first_scene_segments(context.project), start_ms, end_ms));
  KR_TRY(check_new_range_overlap(scenes, collect_mask_ranges(scenes), "mask", range.start_ms,
                                 range.end_ms));
  KR_TRY_ASSIGN(const auto kind, mask_from_input(input));
  const std::string type = kind.value_or(std::string(kBlurType));
  const FrameSize frame = context.frame_size;
  KR_TRY_ASSIGN(auto areas, areas_from_input(input, frame.width, frame.height));
  if (!areas || areas->empty()) return fail(std::string("`areas` needs at least one area"));

  project::Mask mask = project::new_mask(range.start_ms, range.end_ms, type, std::move(*areas));
  const std::string id = mask.id;
  scenes.front().masks.push_back(std::move(mask));
  return tool_edit(core::Json{{"id", id}}, std::string(type_label(type)) + " " +
                                               format_clock_ms(start_ms) + " \u2013 " +
                                               format_clock_ms(end_ms));
}

ToolAnswer update_mask_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const std::string id, input_required_text(input, "id"));
  auto& scenes = context.project.scenes;
  project::Mask* mask = find_mask_by_id(scenes.front().masks, id);
  if (!mask) return fail("no mask " + id);
  KR_TRY_ASSIGN(const auto range, updated_range_from_input(scenes.front(), input,
                                                           mask->sourceStartMs, mask->sourceEndMs));
  if (range) {
    KR_TRY(check_new_range_overlap(scenes, collect_mask_ranges(scenes), "mask", range->start_ms,
                                   range->end_ms, id));
  }
  KR_TRY_ASSIGN(const auto type, mask_from_input(input));
  const FrameSize frame = context.frame_size;
  KR_TRY_ASSIGN(auto areas, areas_from_input(input, frame.width, frame.height));
  // Read before anything is stored, so that a bad one leaves the mask whole.
  KR_TRY_ASSIGN(const auto blur, input_clamped_f64(input, "blur", kLeastBlur, kMostBlur));
  KR_TRY_ASSIGN(const auto dim, input_clamped_f64(input, "dim", 0, 1));

  if (range) {
    mask->sourceStartMs = range->start_ms;
    mask->sourceEndMs = range->end_ms;
  }
  if (type) mask->type = *type;
  if (areas && !areas->empty()) mask->bounds = std::move(*areas);
  if (blur) mask->blur = *blur;
  if (dim) mask->highlightMaskOpacity = *dim;
  if (const auto disabled = input_bool(input, "disabled")) mask->isDisabled = *disabled;
  return tool_edit(core::Json{{"ok", true}}, "Changed a mask");
}

}  // namespace kr::agent
