#include "app/layers/layer_drag.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "core/log.hpp"
#include "engine/timeline.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"
#include "app/layers/layer_edit.hpp"

namespace kr::app {

namespace {

// Neighbours on a lane may overlap by this much.
constexpr double kOverlapSlackMs = 0.5;

double item_speed(const project::Clip& clip) { return std::max(clip.speed, 0.01); }

// The length of the item's media when it is a video of known length.
std::optional<double> video_media_duration(const project::Scene& scene, const project::Clip& item) {
  if (!item.media) return std::nullopt;
  for (const project::MediaItem& media : project::read_scene_media(scene)) {
    if (media.id != *item.media) continue;
    if (media.kind != project::MediaKind::Video) return std::nullopt;
    return media.durationMs;
  }
  return std::nullopt;
}

// True when an item placed at [start, end) would overlap another item of the
// lane holding `id` (as the session shows the lanes) by more than the slack.
bool overlaps_neighbour(const EditorState& editor, const std::string& id, double start, double end) {
  const engine::SegmentList& segments = editor.session.segments;
  for (const project::Track& track : editor.session.tracks.tracks) {
    const bool holds = std::any_of(track.clips.begin(), track.clips.end(),
                                   [&](const project::Clip& clip) { return clip.id == id; });
    if (!holds) continue;
    for (const project::Clip& other : track.clips) {
      if (other.id == id) continue;
      const std::optional<double> other_start = engine::clip_output_start(other, segments);
      if (!other_start) continue;
      const double other_end = *other_start + engine::clip_output_length(other);
      if (*other_start + kOverlapSlackMs < end && start < other_end - kOverlapSlackMs) return true;
    }
    return false;
  }
  return false;
}

// Writes `place` into the first item `drag.item_id` of the first scene; drops
// the pin (also from the drag's copy) when the start lies on a card, else
// moves it to the moment under the start.
void write_place(EditorState& editor, LayerDrag& drag, const LayerItemPlace& place) {
  project::Scene& scene = editor.session.package.project.scenes.front();
  const engine::SegmentList& segments = editor.session.segments;
  const std::optional<std::size_t> under = engine::segment_index_at(segments, std::max(place.output_start_ms, 0.0));
  const bool on_card = under && segments[*under].held;
  if (on_card) drag.item.link.reset();
  project::Json* stored = stored_layer_item(scene, drag.item_id);
  if (stored == nullptr) return;
  auto clip = project::parse_clip(project::Json(*stored));
  if (!clip) return;
  clip->outputStartMs = place.output_start_ms;
  if (on_card) {
    clip->link.reset();
  } else if (clip->link) {
    if (auto moment = engine::timeline_source_time(segments, place.output_start_ms)) clip->link->sourceMs = *moment;
  }
  clip->sourceStartMs = place.source_start_ms;
  clip->sourceEndMs = place.source_end_ms;
  *stored = project::serialize_clip(*clip);
}

// The refresh of every drag frame: the session rebuilt and the edit noted,
// without an undo step.
void refresh_after_drag_frame(EditorState& editor) {
  if (auto refreshed = session::session_refresh(editor.session); !refreshed) {
    core::logger("kestrova::editor")->warn("the dragged project cannot be shown: {}", refreshed.error().chain());
  }
  note_in_place_edit(editor);
}

}  // namespace

std::optional<LayerItemPlace> layer_drag_place(const LayerDrag& drag, double t_ms, double video_ms) {
  const project::Clip& item = drag.item;
  const double s0 = item.outputStartMs;
  const double a0 = item.sourceStartMs;
  const double b0 = item.sourceEndMs;
  const double v = item_speed(item);
  const double d = std::max(b0 - a0, 0.0) / v;
  switch (drag.mode) {
    case LayerDragMode::Move: {
      const double s = std::min(std::max(video_ms - d, 0.0), std::max(t_ms - drag.grab_offset_ms, 0.0));
      return LayerItemPlace{s, a0, b0};
    }
    case LayerDragMode::TrimStart: {
      const double lo = drag.media_duration_ms ? std::max(s0 - a0 / v, 0.0) : 0.0;
      const double hi = s0 + d - kMinLayerItemMs;
      if (lo > hi) return std::nullopt;
      const double s = std::min(hi, std::max(lo, t_ms));
      // A video keeps its end in the file; a title or image restarts its
      // source range at 0, as long as its new output length at its speed.
      if (drag.media_duration_ms) return LayerItemPlace{s, a0 + (s - s0) * v, b0};
      return LayerItemPlace{s, 0, (s0 + d - s) * v};
    }
    case LayerDragMode::TrimEnd: {
      const double hi = drag.media_duration_ms ? std::min(s0 + (*drag.media_duration_ms - a0) / v, video_ms) : video_ms;
      const double lo = s0 + kMinLayerItemMs;
      if (lo > hi) return std::nullopt;
      const double e = std::min(hi, std::max(lo, t_ms));
      return LayerItemPlace{s0, a0, a0 + (e - s0) * v};
    }
  }
  return std::nullopt;
}

void begin_layer_item_drag(EditorState& editor, const project::Clip& item, LayerDragMode mode,
                           double grab_offset_ms) {
  const project::Project& project = editor.session.package.project;
  if (project.scenes.empty()) return;
  LayerDrag drag;
  drag.item = item;
  drag.item.outputStartMs = engine::clip_output_start(item, editor.session.segments).value_or(item.outputStartMs);
  drag.media_duration_ms = video_media_duration(project.scenes.front(), item);
  drag.snapshot = project;
  drag.item_id = item.id;
  drag.grab_offset_ms = mode == LayerDragMode::Move ? grab_offset_ms : 0;
  drag.mode = mode;
  editor.layer_drag = std::move(drag);
}

bool update_layer_item_drag(EditorState& editor, LayerPointer pointer, const TimelineScale& scale,
                            const TimelineAxis& axis) {
  if (!editor.layer_drag) return false;
  if (!pointer.held) {
    project::Project before = std::move(editor.layer_drag->snapshot);
    editor.layer_drag.reset();
    commit_project_edit(editor, std::move(before));
    return false;
  }
  // The drag stays in its slot: moving it out and back each frame would move
  // the snapshot of the whole project twice.
  LayerDrag& drag = *editor.layer_drag;
  if (!pointer.x || editor.session.package.project.scenes.empty()) return true;
  const double t = timeline_time_at_x(scale, axis, *pointer.x);
  const std::optional<LayerItemPlace> place = layer_drag_place(drag, t, editor.session.segments.output_length_ms());
  if (!place) return true;
  const double end =
      place->output_start_ms + std::max(place->source_end_ms - place->source_start_ms, 0.0) / item_speed(drag.item);
  if (overlaps_neighbour(editor, drag.item_id, place->output_start_ms, end)) return true;
  write_place(editor, drag, *place);
  refresh_after_drag_frame(editor);
  return true;
}

}  // namespace kr::app
