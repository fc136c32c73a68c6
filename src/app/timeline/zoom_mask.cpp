#include "app/timeline/zoom_mask.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "audio/audio_player.hpp"
#include "engine/timeline.hpp"
#include "project/document/items.hpp"
#include "project/document/zoom.hpp"
#include "session/session_queries.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {

constexpr double kNewRangeMs = 3000;
constexpr double kLeastZoomMs = 100;
constexpr double kLeastMaskMs = 500;
constexpr double kNewZoomLevel = 2;


// True when an item of `items` holds `t` (start included, end not).
template <class Item>
bool any_holds(const std::vector<Item>& items, double t) {
  return std::any_of(items.begin(), items.end(),
                     [&](const Item& item) { return item.sourceStartMs <= t && t < item.sourceEndMs; });
}

// The least start of `items` at or after `t`; infinity when none starts there.
template <class Item>
double next_start(const std::vector<Item>& items, double t) {
  double next = std::numeric_limits<double>::infinity();
  for (const Item& item : items)
    if (item.sourceStartMs >= t) next = std::min(next, item.sourceStartMs);
  return next;
}

// Where a new range from `t` ends: at `next` (the next item's start), after
// kNewRangeMs or at the recording's end, whichever comes first (a duration
// that is no number sets no limit).
double new_range_end(double t, double next, double duration) {
  double end = std::min(next, t + kNewRangeMs);
  return std::isnan(duration) ? end : std::min(end, duration);
}

template <class Item>
std::vector<ZoomMaskRange> ranges_of(const std::vector<Item>& items) {
  std::vector<ZoomMaskRange> ranges;
  ranges.reserve(items.size());
  for (const Item& item : items) ranges.push_back({item.id, item.sourceStartMs, item.sourceEndMs});
  return ranges;
}

// The box of a new blur mask in a picture of `width` x `height` pixels:
// 30 % wide, 20 % high, centred, each value rounded to a whole pixel.
project::Rect centred_mask_box(double width, double height) {
  return {std::round(0.35 * width), std::round(0.4 * height), std::round(0.3 * width), std::round(0.2 * height)};
}

void stop_playback(EditorState& editor) {
  editor.playing = false;
  audio::player_pause(*editor.audio.player);
}

}  // namespace

void add_zoom_at(EditorState& editor, double t_ms) {
  const std::vector<project::Zoom>& zooms = first_scene(editor)->zooms;
  if (any_holds(zooms, t_ms)) return show_notice(editor, std::string(kZoomThereNotice));
  const double end = new_range_end(t_ms, next_start(zooms, t_ms), editor.session.sources.duration_ms);
  if (!(end - t_ms >= kLeastZoomMs)) return show_notice(editor, std::string(kNoRoomForZoomNotice));
  undoable_edit(editor, [&] { first_scene(editor)->zooms.push_back(project::new_click_zoom(t_ms, end, kNewZoomLevel)); });
  show_notice(editor, std::string(kAddedZoomNotice));
}

void add_blur_mask(EditorState& editor) {
  const std::optional<double> source = engine::timeline_source_time(editor.session.segments, editor.playhead_ms);
  if (!source) return;
  const double t = *source;
  const std::vector<project::Mask>& masks = first_scene(editor)->masks;
  if (any_holds(masks, t)) return show_notice(editor, std::string(kMaskThereNotice));
  const double end = new_range_end(t, next_start(masks, t), editor.session.sources.duration_ms);
  if (!(end - t >= kLeastMaskMs)) return show_notice(editor, std::string(kNoRoomForMaskNotice));
  const auto [width, height] = session::session_picture_size_at(editor.session, editor.playhead_ms);
  project::Mask mask = project::new_mask(t, end, "sensitive-data", {centred_mask_box(width, height)});
  const std::string id = mask.id;
  stop_playback(editor);
  undoable_edit(editor, [&] { first_scene(editor)->masks.push_back(std::move(mask)); });
  select_mask(editor, id);
  show_notice(editor, std::string(kAddedMaskNotice));
}

std::vector<ZoomMaskRange> zoom_mask_ranges(const project::Scene& scene, bool is_mask) {
  return is_mask ? ranges_of(scene.masks) : ranges_of(scene.zooms);
}

std::optional<RangeDrag> begin_zoom_mask_drag(const EditorState& editor, bool is_mask, std::string_view item_id,
                                              ZoomMaskGesture gesture, float press_x,
                                              const std::vector<double>& snap_times, double recording_duration_ms) {
  const project::Project& project = editor.session.package.project;
  const std::vector<ZoomMaskRange> entries = zoom_mask_ranges(project.scenes.front(), is_mask);
  const auto item = std::find_if(entries.begin(), entries.end(), [&](const ZoomMaskRange& e) { return e.id == item_id; });
  if (item == entries.end()) return std::nullopt;
  const double s = item->source_start_ms;
  const double e = item->source_end_ms;
  RangeDrag drag;
  drag.min_source_ms = 0;
  drag.max_source_ms = std::isnan(e) ? recording_duration_ms : std::max(recording_duration_ms, e);
  drag.snap_times = snap_times;
  for (const ZoomMaskRange& other : entries) {
    if (other.id == item_id) continue;
    if (other.source_end_ms <= s + 1) {
      drag.min_source_ms = std::max(drag.min_source_ms, other.source_end_ms);
    } else if (other.source_start_ms >= e - 1) {
      drag.max_source_ms = std::min(drag.max_source_ms, other.source_start_ms);
    }
    for (double edge : {other.source_start_ms, other.source_end_ms})
      if (auto out = engine::timeline_output_time(editor.session.segments, edge)) drag.snap_times.push_back(*out);
  }
  drag.snapshot = project;
  drag.snapshot_segments = engine::timeline_segments(project.scenes.front().slices);
  drag.snapshot_axis = timeline_axis(drag.snapshot_segments);
  drag.item_id = std::string(item_id);
  drag.mode = gesture.mode;
  drag.grab_start_edge = gesture.grab_start_edge;
  drag.slice_index = gesture.slice_index;
  drag.orig_start_ms = s;
  drag.orig_end_ms = e;
  drag.press_x = press_x;
  drag.is_mask = is_mask;
  return drag;
}

}  // namespace kr::app
