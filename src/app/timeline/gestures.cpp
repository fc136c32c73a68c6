#include "app/timeline/gestures.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "app/editor/editor_edit.hpp"
#include "app/timeline/audio_drags.hpp"
#include "app/timeline/snap.hpp"
#include "app/editor/editor_state.hpp"
#include "engine/slice_edit.hpp"
#include "engine/timeline.hpp"

namespace kr::app {
namespace {

// `value` within [lo, hi]; when the bounds cross, the edge stays at
// `at_press` (the press-time value always leaves a valid range).
double clamp_or_keep(double value, double lo, double hi, double at_press) {
  if (!(lo <= hi)) return at_press;
  return std::clamp(value, lo, hi);
}

// A range drag's frame changed the project: the session follows at once;
// the undo step waits for the release.
void refresh_in_place(EditorState& editor) {
  // A project that cannot be shown keeps the previous derived data; the
  // commit's full refresh reports it.
  (void)session::session_refresh(editor.session);
  note_in_place_edit(editor);
}

float x_of(const TimelineScale& scale, const TimelineAxis& axis, double output_ms) {
  return timeline_time_to_x(scale, axis, output_ms).first;
}

void clip_edge_frame(EditorState& editor, SnapGuide& guide, const RangeDrag& drag, const TimelineScale& scale,
                     const GesturePointer& pointer) {
  const float delta_f = (pointer.x - drag.press_x) / scale.px_per_second * 1000.0f;
  double delta = delta_f;
  const double edge_out = drag.grab_start_edge ? drag.clip_out_start_ms : drag.clip_out_end_ms;
  const double edge_axis = axis_ms_from_output(drag.snapshot_axis, edge_out);
  if (!pointer.shift) {
    const double dragged = output_ms_from_axis(drag.snapshot_axis, edge_axis + delta);
    const SnapResult snap =
        snap_time_to_edges(drag.snap_times, editor.playhead_ms, dragged, scale, drag.snapshot_axis);
    if (snap.snapped) {
      delta = axis_ms_from_output(drag.snapshot_axis, snap.time_ms) - edge_axis;
      guide = {true, x_of(scale, drag.snapshot_axis, snap.time_ms)};
    }
  }
  double start = drag.orig_start_ms;
  double end = drag.orig_end_ms;
  if (drag.grab_start_edge) {
    start = clamp_or_keep(start + delta, drag.min_source_ms, drag.orig_end_ms - kLeastRangeMs, start);
  } else {
    end = clamp_or_keep(end + delta, drag.orig_start_ms + kLeastRangeMs, drag.max_source_ms, end);
  }
  start = std::round(start);
  end = std::round(end);
  std::vector<project::Slice>& slices = editor.session.package.project.scenes.front().slices;
  if (drag.slice_index >= slices.size()) {
    guide.active = false;
    return;
  }
  const project::Slice& live = slices[drag.slice_index];
  if (live.sourceStartMs == start && live.sourceEndMs == end) return;
  slices = engine::set_slice_source_range(slices, drag.slice_index, start, end);
  refresh_in_place(editor);
}

// An edge of a zoom or mask drag on the timeline: its output time over the
// snapshot, none where the snapshot does not show it.
std::optional<double> range_edge_output(const RangeDrag& drag, double edge_source_ms) {
  return engine::timeline_output_time(drag.snapshot_segments, edge_source_ms);
}

template <class Item>
Item* item_by_id(std::vector<Item>& items, const std::string& id) {
  const auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.id == id; });
  return it == items.end() ? nullptr : &*it;
}

template <class Item>
void write_range(EditorState& editor, std::vector<Item>& items, const std::string& id, double start, double end) {
  Item* item = item_by_id(items, id);
  if (!item || (item->sourceStartMs == start && item->sourceEndMs == end)) return;
  item->sourceStartMs = start;
  item->sourceEndMs = end;
  refresh_in_place(editor);
}

void zoom_mask_frame(EditorState& editor, SnapGuide& guide, const RangeDrag& drag, const TimelineScale& scale,
                     const TimelineAxis& live_axis, const GesturePointer& pointer) {
  const auto source_at = [&](float x) {
    const double out = timeline_time_at_x(scale, live_axis, x);
    return engine::timeline_source_time(drag.snapshot_segments, out).value_or(0.0);
  };
  const double delta = source_at(pointer.x) - source_at(drag.press_x);
  const double length = drag.orig_end_ms - drag.orig_start_ms;
  const bool move = drag.mode == RangeDragMode::Move;
  const bool moves_start = move || drag.grab_start_edge;
  double start = moves_start ? drag.orig_start_ms + delta : drag.orig_start_ms;
  double end = move ? start + length : (moves_start ? drag.orig_end_ms : drag.orig_end_ms + delta);

  const SnapTargets targets{drag.snap_times, editor.playhead_ms, scale, live_axis, pointer.shift};
  const std::optional<double> start_out = moves_start ? range_edge_output(drag, start) : std::nullopt;
  const std::optional<double> end_out = (move || !moves_start) ? range_edge_output(drag, end) : std::nullopt;
  if (const std::optional<RangeEdgeSnap> snap = snap_moved_range(targets, start_out, end_out, guide)) {
    if (const auto source = engine::timeline_source_time(drag.snapshot_segments, snap->time_ms)) {
      if (snap->start) {
        start = *source;
        if (move) end = start + length;
      } else {
        end = *source;
        if (move) start = end - length;
      }
    } else {
      guide.active = false;
    }
  }

  if (move) {
    start = clamp_or_keep(start, drag.min_source_ms, drag.max_source_ms - length, drag.orig_start_ms);
    end = start + length;
  } else if (moves_start) {
    start = clamp_or_keep(start, drag.min_source_ms, drag.orig_end_ms - kLeastRangeMs, drag.orig_start_ms);
  } else {
    end = clamp_or_keep(end, drag.orig_start_ms + kLeastRangeMs, drag.max_source_ms, drag.orig_end_ms);
  }
  start = std::round(start);
  end = std::round(end);
  project::Scene& scene = editor.session.package.project.scenes.front();
  if (drag.is_mask) {
    write_range(editor, scene.masks, drag.item_id, start, end);
  } else {
    write_range(editor, scene.zooms, drag.item_id, start, end);
  }
}

void range_drag_frame(EditorState& editor, SnapGuide& guide, const RangeDrag& drag, const TimelineScale& scale,
                      const TimelineAxis& live_axis, const GesturePointer& pointer) {
  if (editor.session.package.project.scenes.empty()) return;
  if (drag.mode == RangeDragMode::ClipEdge) {
    clip_edge_frame(editor, guide, drag, scale, pointer);
  } else {
    zoom_mask_frame(editor, guide, drag, scale, live_axis, pointer);
  }
}

// Commits `slot`'s record, if any, and empties the slot.
template <class Record>
void commit_slot(EditorState& editor, SnapGuide& guide, std::optional<Record>& slot) {
  if (!slot) return;
  guide.active = false;
  commit_drag(editor, slot);
}

// Runs `frame` on the record of `slot` when the position is known; keeps the
// record while the button is held in a focused window, else commits it.
// Returns whether the drag goes on.
template <class Record, class Frame>
bool run_slot(EditorState& editor, SnapGuide& guide, std::optional<Record>& slot, const GesturePointer& pointer,
              Frame&& frame) {
  if (!slot) return false;
  if (pointer.known) frame(*slot);
  if (pointer.held && pointer.focused) return true;
  commit_slot(editor, guide, slot);
  return false;
}

std::vector<double> clip_snap_times(const EditorState& editor, const engine::SegmentList& segments, std::size_t i,
                                    bool grab_start_edge) {
  std::vector<double> times;
  for (std::size_t k = 0; k <= i; ++k) times.push_back(segments[k].output_start_ms);
  if (!grab_start_edge) times.push_back(segments[i].output_end_ms);
  const double grabbed = grab_start_edge ? segments[i].output_start_ms : segments[i].output_end_ms;
  for (const project::Zoom& zoom : editor.session.package.project.scenes.front().zooms) {
    for (double edge : {zoom.sourceStartMs, zoom.sourceEndMs}) {
      const std::optional<double> out = engine::timeline_output_time(editor.session.segments, edge);
      if (out && *out < grabbed) times.push_back(*out);
    }
  }
  return times;
}

}  // namespace

std::pair<double, double> clip_bounds(const std::vector<project::Slice>& slices, std::size_t i, double duration_ms) {
  const project::Slice& slice = slices[i];
  double lo = 0;
  if (i > 0 && slices[i - 1].sourceEndMs <= slice.sourceStartMs + 1) lo = slices[i - 1].sourceEndMs;
  double hi = std::max(duration_ms, slice.sourceEndMs);
  if (i + 1 < slices.size() && slices[i + 1].sourceStartMs >= slice.sourceEndMs - 1) hi = slices[i + 1].sourceStartMs;
  return {lo, hi};
}

bool update_timeline_gestures(TimelineState& state, EditorState& editor, const TimelineScale& scale,
                              const TimelineAxis& axis, const GesturePointer& pointer) {
  SnapGuide& guide = state.snap_guide;
  state.snap_guide.active = false;
  bool going_on = run_slot(editor, guide, state.range_drag, pointer, [&](const RangeDrag& drag) {
    range_drag_frame(editor, guide, drag, scale, axis, pointer);
  });
  going_on |= run_slot(editor, guide, state.audio_clip_drag, pointer, [&](const AudioClipDrag& drag) {
    audio_clip_drag_frame(editor, guide, drag, scale, axis, pointer);
  });
  going_on |= run_slot(editor, guide, state.lane_item_drag, pointer, [&](const LaneItemDrag& drag) {
    lane_item_drag_frame(editor, guide, drag, scale, axis, pointer);
  });
  return going_on;
}

bool begin_clip_edge_drag(TimelineState& state, EditorState& editor, std::size_t slice_index, bool grab_start_edge, float press_x) {
  const project::Project& project = editor.session.package.project;
  if (project.scenes.empty()) return false;
  const std::vector<project::Slice>& slices = project.scenes.front().slices;
  const engine::SegmentList& segments = editor.session.segments;
  if (slice_index >= slices.size() || slice_index >= segments.size() || slices[slice_index].krCard) return false;
  const engine::Segment& segment = segments[slice_index];
  RangeDrag drag;
  drag.snapshot = project;
  drag.snapshot_segments = engine::timeline_segments(slices);
  drag.snapshot_axis = timeline_axis(drag.snapshot_segments);
  drag.snap_times = clip_snap_times(editor, segments, slice_index, grab_start_edge);
  drag.mode = RangeDragMode::ClipEdge;
  drag.grab_start_edge = grab_start_edge;
  drag.slice_index = slice_index;
  drag.orig_start_ms = segment.source_start_ms;
  drag.orig_end_ms = segment.source_end_ms;
  drag.clip_out_start_ms = segment.output_start_ms;
  drag.clip_out_end_ms = segment.output_end_ms;
  std::tie(drag.min_source_ms, drag.max_source_ms) =
      clip_bounds(slices, slice_index, editor.session.sources.duration_ms);
  drag.press_x = press_x;
  editor.selected_cut = slice_index;
  editor.selected_zoom.reset();
  editor.selected_mask.reset();
  editor.selected_layer_item.reset();
  state.range_drag = std::move(drag);
  return true;
}

std::uint32_t audio_lane_at_y(float y, float ruler_top, std::uint32_t snapshot_lanes, std::uint32_t press_lane) {
  constexpr float kFirstLaneBelowRuler = 128;
  constexpr float kLanePitch = 48;
  const float lane = std::floor((y - (ruler_top + kFirstLaneBelowRuler)) / kLanePitch);
  if (!std::isfinite(lane)) return press_lane;
  return static_cast<std::uint32_t>(std::clamp(lane, 0.0f, static_cast<float>(snapshot_lanes)));
}

void select_zoom_or_mask(EditorState& editor, bool is_mask, const std::string& id) {
  if (is_mask) {
    select_mask(editor, id);
  } else {
    select_zoom(editor, id);
  }
}

}  // namespace kr::app
