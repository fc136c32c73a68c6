#include "agent/tools/zoom.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/items/audio_split.hpp"
#include "agent/items/item_tools.hpp"
#include "agent/tools/clock_text.hpp"
#include "agent/tools/inputs.hpp"
#include "agent/tools/ranges.hpp"
#include "agent/tools/sections.hpp"
#include "core/float_order.hpp"
#include "engine/slice_edit.hpp"
#include "project/document/zoom.hpp"
#include "core/number_text.hpp"

namespace kr::agent {
namespace {

constexpr double kDefaultLevel = 1.5;
constexpr double kLowestLevel = 1;
constexpr double kHighestLevel = 4;

double clamp_level(double level) { return std::clamp(level, kLowestLevel, kHighestLevel); }

// `level` clamped, or nothing when the input has none.
TextResult<std::optional<double>> read_level(const core::Json& input) {
  KR_TRY_ASSIGN(const auto level, input_optional_f64(input, "level"));
  if (!level) return std::optional<double>();
  return std::optional<double>(clamp_level(*level));
}

// The `target` member when it is present and not null.
const core::Json* given_target(const core::Json& input) {
  const core::Json* target = core::json_member(input, "target");
  return target && !target->is_null() ? target : nullptr;
}

project::Zoom* find_zoom(std::vector<project::Scene>& scenes, std::string_view id) {
  return scenes.empty() ? nullptr : find_zoom_by_id(scenes.front().zooms, id);
}

std::string no_zoom(std::string_view id) { return "no zoom " + std::string(id); }

// What update_zoom is to store; every member checked before any is.
struct ZoomChange {
  std::optional<SourceRange> range;
  std::optional<double> level;
  // Set when the input has a `target` member: none makes the zoom follow
  // the clicks, a point makes it manual there.
  std::optional<std::optional<project::Point>> target;
};

TextResult<ZoomChange> read_zoom_change(std::vector<project::Scene>& scenes, std::string_view id,
                                        const core::Json& input) {
  KR_TRY_ASSIGN(const auto start, input_optional_f64(input, "start_ms"));
  KR_TRY_ASSIGN(const auto end, input_optional_f64(input, "end_ms"));
  ZoomChange change;
  if (start || end) {
    const project::Zoom* zoom = find_zoom(scenes, id);
    if (!zoom) return fail(no_zoom(id));
    const engine::SegmentList segments = engine::timeline_segments(scenes.front().slices);
    const OutputRange shown =
        source_range_to_output(segments, zoom->sourceStartMs, zoom->sourceEndMs)
            .value_or(OutputRange{});
    KR_TRY_ASSIGN(const SourceRange range,
                  check_timeline_range(segments, start.value_or(shown.start_ms),
                                       end.value_or(shown.end_ms)));
    KR_TRY(check_new_range_overlap(scenes, collect_zoom_ranges(scenes), "zoom", range.start_ms,
                                   range.end_ms, id));
    change.range = range;
  }
  if (!find_zoom(scenes, id)) return fail(no_zoom(id));
  KR_TRY_ASSIGN(change.level, read_level(input));
  if (const core::Json* target = core::json_member(input, "target")) {
    if (target->is_null()) {
      change.target.emplace();
    } else {
      KR_TRY_ASSIGN(const project::Point point, point_from_input(*target));
      change.target.emplace(point);
    }
  }
  return change;
}

}  // namespace

ToolAnswer add_zoom_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const double start_ms, input_required_f64(input, "start_ms"));
  KR_TRY_ASSIGN(const double end_ms, input_required_f64(input, "end_ms"));
  auto& scenes = context.project.scenes;
  KR_TRY_ASSIGN(const SourceRange range,
                check_timeline_range(first_scene_segments(context.project), start_ms, end_ms));
  KR_TRY(check_new_range_overlap(scenes, collect_zoom_ranges(scenes), "zoom", range.start_ms,
                                 range.end_ms));
  KR_TRY_ASSIGN(const auto given_level, read_level(input));
  const double level = given_level.value_or(kDefaultLevel);
  project::Zoom zoom;
  if (const core::Json* target = given_target(input)) {
    KR_TRY_ASSIGN(const project::Point point, point_from_input(*target));
    zoom = project::new_manual_zoom(range.start_ms, range.end_ms, level, point.x, point.y);
  } else {
    zoom = project::new_click_zoom(range.start_ms, range.end_ms, level);
  }
  // The range check refuses every range of a project without a scene.
  if (scenes.empty()) return fail("the project has no scene");
  scenes.front().zooms.push_back(zoom);
  return tool_edit(core::Json{{"id", zoom.id}}, "Zoom " + core::format_times(level) + " " +
                                                    format_clock_ms(start_ms) + " \u2013 " +
                                                    format_clock_ms(end_ms));
}

ToolAnswer update_zoom_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const std::string id, input_required_text(input, "id"));
  auto& scenes = context.project.scenes;
  KR_TRY_ASSIGN(const ZoomChange change, read_zoom_change(scenes, id, input));
  project::Zoom& zoom = *find_zoom(scenes, id);
  if (change.range) {
    // Whole milliseconds, rounded down, as a new zoom stores them.
    zoom.sourceStartMs = std::floor(change.range->start_ms);
    zoom.sourceEndMs = std::floor(change.range->end_ms);
  }
  if (change.level) zoom.zoom = *change.level;
  if (change.target) {
    if (*change.target) {
      zoom.type = "manual";
      zoom.manualTargetPoint = **change.target;
    } else {
      zoom.type = "follow-click-groups";
    }
  }
  if (const auto disabled = input_bool(input, "disabled")) zoom.isDisabled = *disabled;
  if (const auto instant = input_bool(input, "instant")) zoom.hasInstantAnimation = *instant;
  return tool_edit(core::Json{{"ok", true}}, "Changed a zoom");
}

ToolAnswer add_auto_zooms_tool(ToolContext& context, const core::Json& input) {
  if (context.auto_zoom_suggestions.empty()) {
    return fail("the recording has no clicks to zoom to");
  }
  const bool keep_existing = input_bool(input, "keep_existing") == true;
  auto& scenes = context.project.scenes;
  const std::vector<ItemRange> keep_clear =
      keep_existing ? collect_zoom_ranges(scenes) : std::vector<ItemRange>{};
  KR_TRY_ASSIGN(const auto given_level, read_level(input));
  std::vector<project::Zoom> added = select_auto_zooms(
      context.auto_zoom_suggestions, keep_clear, given_level.value_or(kDefaultLevel));
  if (scenes.empty()) return fail("the project has no scene");
  auto& zooms = scenes.front().zooms;
  if (!keep_existing) zooms.clear();
  const std::size_t count = added.size();
  zooms.insert(zooms.end(), std::make_move_iterator(added.begin()),
               std::make_move_iterator(added.end()));
  std::stable_sort(zooms.begin(), zooms.end(), [](const project::Zoom& a, const project::Zoom& b) {
    return core::float_total_less(a.sourceStartMs, b.sourceStartMs);
  });
  return tool_edit(core::Json{{"added", count}},
                   "Added " + std::to_string(count) + " automatic zooms");
}

ToolAnswer split_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const double at_ms, input_required_f64(input, "at_ms"));
  if (const auto id = input_text(input, "id")) {
    return split_audio_item(context, *id, at_ms);
  }
  KR_TRY_ASSIGN(std::vector<project::Slice>* slices, first_scene_slices(context.project.scenes));
  engine::SliceList split = engine::split_slices_at(*slices, at_ms);
  if (split.size() == slices->size()) {
    return fail("nothing to split at " + format_clock_ms(at_ms) +
                " (outside the video, or on an existing cut)");
  }
  *slices = std::move(split);
  return tool_edit(core::Json{{"ok", true}}, "Split at " + format_clock_ms(at_ms));
}

}  // namespace kr::agent
