#include "app/timeline/zoom_mask_lanes.hpp"

#include <algorithm>
#include <unordered_map>

#include "app/timeline/numbers.hpp"
#include "app/timeline/snap.hpp"
#include "project/document/items.hpp"
#include "project/document/zoom.hpp"

namespace kr::app {
namespace {

std::string off_or(bool disabled, std::string text, std::string_view enabled_prefix) {
  if (disabled) return text + " off";
  return std::string(enabled_prefix) + text;
}

void fill_look(ZoomMaskLaneItem& item, const project::Mask& mask) {
  item.label = off_or(item.disabled, mask.type == "highlight" ? "Highlight" : "Blur", "");
}

void fill_look(ZoomMaskLaneItem& item, const project::Zoom& zoom) {
  item.level_label = format_number_trimmed(zoom.zoom) + "×";
  item.label = off_or(item.disabled, item.level_label, zoom.type == "manual" ? "Manual " : "Zoom ");
}

template <typename Item>
std::vector<ZoomMaskLaneItem> lane_items(const std::vector<Item>& stored) {
  // The first item of each id gives the label; any disabled one dims the id.
  std::unordered_map<std::string_view, std::pair<const Item*, bool>> looks;
  looks.reserve(stored.size());
  for (const Item& item : stored) {
    auto [at, fresh] = looks.try_emplace(item.id, &item, item.isDisabled);
    if (!fresh) at->second.second = at->second.second || item.isDisabled;
  }
  std::vector<ZoomMaskLaneItem> items;
  items.reserve(stored.size());
  for (const Item& item : stored) {
    const auto& [first, disabled] = looks.at(item.id);
    ZoomMaskLaneItem out{item.id, item.sourceStartMs, item.sourceEndMs, {}, {}, disabled};
    fill_look(out, *first);
    items.push_back(std::move(out));
  }
  return items;
}

}  // namespace

std::vector<ZoomMaskLaneItem> zoom_mask_lane_items(const project::Scene& scene, bool is_mask) {
  return is_mask ? lane_items(scene.masks) : lane_items(scene.zooms);
}

std::vector<AxisSpan> source_range_axis_spans(const engine::SegmentList& segments, const TimelineAxis& axis,
                                              double start_ms, double end_ms) {
  std::vector<AxisSpan> spans;
  for (const engine::Segment& segment : segments) {
    const double from = std::max(start_ms, segment.source_start_ms);
    const double to = std::min(end_ms, segment.source_end_ms);
    if (!(to > from)) continue;
    const auto output = [&](double s) {
      return (s - segment.source_start_ms) * segment.time_scale + segment.output_start_ms;
    };
    spans.push_back({axis_ms_from_output(axis, output(from)), axis_ms_from_output(axis, output(to))});
  }
  return spans;
}

ZoomLabelFit zoom_label_fit(float full_width, float level_width, float area_width) {
  constexpr float kIconRoom = 16;
  if (full_width + kIconRoom <= area_width) return ZoomLabelFit::FullWithIcon;
  if (level_width + kIconRoom <= area_width) return ZoomLabelFit::LevelWithIcon;
  if (level_width <= area_width) return ZoomLabelFit::LevelAlone;
  return ZoomLabelFit::None;
}

std::vector<double> zoom_mask_snap_times(const engine::SegmentList& segments) {
  std::vector<double> times = timeline_snap_times(segments, {}, "");
  if (!times.empty()) times.back() = std::max(times.back(), 1.0);
  return times;
}

}  // namespace kr::app
