#include "app/timeline/audio_drags.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"
#include "audio/audio_decoders.hpp"
#include "engine/audio_lanes.hpp"
#include "engine/timeline.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "session/edit_session.hpp"

namespace kr::app {
namespace {

// The rate the clip plays at, as its output length counts it.
double clip_speed(const project::AudioClip& clip) {
  return std::isnan(clip.speed) ? 0.01 : std::max(clip.speed, 0.01);
}

std::vector<project::AudioClip>::iterator clip_with_id(std::vector<project::AudioClip>& clips, std::string_view id) {
  return std::find_if(clips.begin(), clips.end(), [&](const project::AudioClip& c) { return c.id == id; });
}

bool same_clip(const project::AudioClip& a, const project::AudioClip& b) {
  return a.outputStartMs == b.outputStartMs && a.sourceStartMs == b.sourceStartMs && a.sourceEndMs == b.sourceEndMs &&
         a.layer == b.layer;
}

float x_of(const TimelineScale& scale, const TimelineAxis& axis, double output_ms) {
  return timeline_time_to_x(scale, axis, output_ms).first;
}

SnapTargets targets_of(const EditorState& editor, const std::vector<double>& candidates, const TimelineScale& scale,
                       const TimelineAxis& axis, const GesturePointer& pointer) {
  return {candidates, editor.playhead_ms, scale, axis, pointer.shift};
}

// Places a moved clip: on the lane under the pointer at the snapped start or
// the nearest start where it fits there; with no room, back where it was at
// press.
void move_clip(project::AudioClip& clip, const AudioClipDrag& drag, const std::vector<engine::LaneItem>& items,
               const SnapTargets& targets, SnapGuide& guide, double t, const GesturePointer& pointer) {
  const double length = project::audio_clip_output_length(drag.clip);
  t = std::max(snap_moved_clip(targets, std::max(t, 0.0), length, guide), 0.0);
  const std::uint32_t lane = audio_lane_at_y(pointer.y, pointer.ruler_top, drag.snapshot_lanes, drag.clip.layer);
  if (project::audio_layer_is_free(items, lane, t, t + length, drag.clip_id)) {
    clip.layer = lane;
    clip.outputStartMs = t;
    return;
  }
  guide.active = false;
  if (const auto free = project::nearest_free_audio_slot(items, lane, length, t, drag.clip_id)) {
    clip.layer = lane;
    clip.outputStartMs = *free;
    return;
  }
  clip = drag.clip;
}

void trim_clip_start(project::AudioClip& clip, const AudioClipDrag& drag, const project::AudioFreeRange& room,
                     double t) {
  const project::AudioClip& at_press = drag.clip;
  const double speed = clip_speed(at_press);
  const double start = at_press.outputStartMs;
  const double end = project::audio_clip_output_end(at_press);
  double lower = std::max(start - at_press.sourceStartMs / speed, 0.0);
  if (room.before) lower = std::max(lower, *room.before);
  const double upper = end - kLeastAudioClipSourceMs / speed;
  lower = std::min(lower, upper);
  const double new_start = std::clamp(t, lower, upper);
  clip.outputStartMs = new_start;
  clip.sourceStartMs = std::max(at_press.sourceStartMs + speed * (new_start - start), 0.0);
}

void trim_clip_end(project::AudioClip& clip, const AudioClipDrag& drag, const project::AudioFreeRange& room,
                   double t, double recording_ms) {
  const project::AudioClip& at_press = drag.clip;
  const double speed = clip_speed(at_press);
  const double start = at_press.outputStartMs;
  double upper = start + (recording_ms - at_press.sourceStartMs) / speed;
  if (room.after) upper = std::min(upper, *room.after);
  const double lower = start + kLeastAudioClipSourceMs / speed;
  upper = std::max(upper, lower);
  const double new_end = std::clamp(t, lower, upper);
  clip.sourceEndMs = at_press.sourceStartMs + speed * (new_end - start);
}

// The kind and the id within its list of a lane item key.
std::pair<engine::LaneItemKind, std::string_view> split_key(std::string_view key) {
  const engine::LaneItemKind kind = engine::lane_item_kind(key);
  if (kind == engine::LaneItemKind::RecordedAudio) return {engine::LaneItemKind::Music, key};
  return {kind, key.substr(engine::kVoiceOverItemPrefix.size())};
}

// What a take or music frame writes; unset values stay as they are.
struct LaneItemValues {
  std::optional<double> start_ms;
  std::optional<double> file_offset_ms;
  std::optional<double> duration_ms;
  std::optional<std::uint32_t> lane;
};

template <class T>
bool assign(T& field, const std::optional<T>& value) {
  if (!value || field == *value) return false;
  field = *value;
  return true;
}

bool write_music(project::Project& project, const engine::SegmentList& segments, std::string_view id,
                 const LaneItemValues& v) {
  std::vector<project::MusicClip> clips = engine::project_music_clips(project, segments);
  const auto it = std::find_if(clips.begin(), clips.end(), [&](const project::MusicClip& c) { return c.id == id; });
  if (it == clips.end()) return false;
  bool changed = assign(it->outputStartMs, v.start_ms);
  changed |= assign(it->fileOffsetMs, v.file_offset_ms);
  changed |= assign(it->durationMs, v.duration_ms);
  changed |= assign(it->layer, v.lane);
  project::Scene& scene = project.scenes.front();
  // A derived background music clip becomes a stored one.
  if (!changed && project::read_scene_music_clips(scene)) return false;
  project::write_scene_music_clips(scene, std::move(clips));
  return true;
}

bool write_take(project::Scene& scene, const engine::SegmentList& segments, std::string_view id,
                const LaneItemValues& v) {
  const auto it = std::find_if(scene.voiceOvers.begin(), scene.voiceOvers.end(),
                               [&](const project::VoiceOver& take) { return take.id == id; });
  if (it == scene.voiceOvers.end()) return false;
  std::optional<double> anchor;
  if (v.start_ms && !segments.empty()) anchor = engine::timeline_source_time(segments, *v.start_ms);
  bool changed = assign(it->sourceStartMs, anchor);
  changed |= assign(it->krFileOffsetMs, v.file_offset_ms);
  changed |= assign(it->voiceoverDurationMs, v.duration_ms);
  changed |= assign(it->krLayer, v.lane);
  return changed;
}

// A take's or music clip's move: its new start and lane, or nothing when no
// room on the target lane keeps it within the timeline.
LaneItemValues move_lane_item(const LaneItemDrag& drag, const std::vector<engine::LaneItem>& items,
                              const SnapTargets& targets, SnapGuide& guide, double t, double timeline_end,
                              const GesturePointer& pointer) {
  const double length = drag.end_ms - drag.start_ms;
  double s = snap_moved_clip(targets, std::max(t - drag.grab_offset_ms, 0.0), length, guide);
  const std::uint32_t lane = audio_lane_at_y(pointer.y, pointer.ruler_top, drag.snapshot_lanes, drag.press_lane);
  s = std::min(std::max(s, 0.0), std::max(timeline_end - length, 0.0));
  if (project::audio_layer_is_free(items, lane, s, s + length, drag.item_id)) return {s, {}, {}, lane};
  const auto free = project::nearest_free_audio_slot(items, lane, length, s, drag.item_id);
  if (!free || *free + length > timeline_end + kTimelineEndSlackMs) return {};
  if (*free != s) guide.active = false;
  return {*free, {}, {}, lane};
}

LaneItemValues trim_lane_item_start(const LaneItemDrag& drag, const project::AudioFreeRange& room, double t) {
  double lower = std::max(drag.start_ms - drag.file_offset_ms, 0.0);
  if (room.before) lower = std::max(lower, *room.before);
  const double upper = drag.end_ms - kLeastLaneItemMs;
  // Bounds that cross leave no start that keeps both: it stays at press.
  const double start = lower <= upper ? std::clamp(t, lower, upper) : drag.start_ms;
  return {start, drag.file_offset_ms + (start - drag.start_ms), drag.end_ms - start, {}};
}

LaneItemValues trim_lane_item_end(const LaneItemDrag& drag, const project::AudioFreeRange& room, double t,
                                  double timeline_end) {
  double upper = std::min(timeline_end, drag.start_ms + drag.media_duration_ms - drag.file_offset_ms);
  if (room.after) upper = std::min(upper, *room.after);
  const double lower = drag.start_ms + kLeastLaneItemMs;
  upper = std::max(upper, lower);
  return {{}, {}, std::clamp(t, lower, upper) - drag.start_ms, {}};
}

}  // namespace

std::optional<AudioClipDrag> begin_audio_clip_drag(const EditorState& editor, std::string_view clip_id,
                                                   ItemDragMode mode, float press_x) {
  const project::Project& project = editor.session.package.project;
  if (project.scenes.empty()) return std::nullopt;
  auto clips = project::read_scene_audio_clips(project.scenes.front());
  if (!clips) return std::nullopt;
  const auto it = clip_with_id(*clips, clip_id);
  if (it == clips->end()) return std::nullopt;
  AudioClipDrag drag;
  drag.clip = *it;
  drag.snapshot = project;
  drag.clip_id = std::string(clip_id);
  drag.press_x = press_x;
  drag.mode = mode;
  drag.snapshot_lanes = engine::next_free_lane(engine::lane_items(project, editor.session.segments));
  return drag;
}

LaneItemDrag begin_lane_item_drag(EditorState& editor, const LaneItemPress& press, ItemDragMode mode,
                                  double grab_offset_ms) {
  project::Project& project = editor.session.package.project;
  const engine::SegmentList segments = editor.session.segments;
  LaneItemDrag drag;
  drag.snapshot = project;
  drag.snapshot_lanes = engine::next_free_lane(engine::lane_items(drag.snapshot, segments));
  engine::normalize_lanes(project, segments);
  for (const engine::LaneItem& item : engine::lane_items(project, segments)) {
    if (item.id == press.item_id) {
      drag.press_lane = item.layer;
      break;
    }
  }
  drag.item_id = press.item_id;
  drag.grab_offset_ms = mode == ItemDragMode::Move ? grab_offset_ms : 0;
  drag.start_ms = press.start_ms;
  drag.end_ms = press.end_ms;
  drag.file_offset_ms = press.file_offset_ms;
  drag.media_duration_ms = press.media_duration_ms;
  drag.mode = mode;
  return drag;
}

void audio_clip_drag_frame(EditorState& editor, SnapGuide& guide, const AudioClipDrag& drag,
                           const TimelineScale& scale, const TimelineAxis& axis, const GesturePointer& pointer) {
  project::Project& project = editor.session.package.project;
  if (project.scenes.empty()) return;
  project::Scene& scene = project.scenes.front();
  std::optional<std::vector<project::AudioClip>> clips = project::read_scene_audio_clips(scene);
  if (!clips) return;
  const auto it = clip_with_id(*clips, drag.clip_id);
  if (it == clips->end()) return;

  const engine::SegmentList& segments = editor.session.segments;
  const std::vector<engine::LaneItem> items = engine::lane_items(project, segments, clips);
  const std::vector<double> candidates = timeline_snap_times(segments, items, drag.clip_id);
  const SnapTargets targets = targets_of(editor, candidates, scale, axis, pointer);
  const float dx = pointer.x - drag.press_x;
  const double start = drag.clip.outputStartMs;
  const double edge = drag.mode == ItemDragMode::TrimEnd ? project::audio_clip_output_end(drag.clip) : start;
  const double t = timeline_time_at_x(scale, axis, x_of(scale, axis, edge) + dx);

  project::AudioClip clip = *it;
  if (drag.mode == ItemDragMode::Move) {
    move_clip(clip, drag, items, targets, guide, t, pointer);
  } else if (drag.mode == ItemDragMode::TrimStart) {
    trim_clip_start(clip, drag, project::audio_clip_free_range(items, drag.clip_id), snap_edge(targets, t, guide));
  } else {
    trim_clip_end(clip, drag, project::audio_clip_free_range(items, drag.clip_id), snap_edge(targets, t, guide),
                  editor.session.sources.duration_ms);
  }
  if (same_clip(clip, *it)) return;
  *it = std::move(clip);
  project::write_scene_audio_clips(scene, std::move(clips));
  // A project that cannot be shown keeps the previous derived data; the
  // commit's full refresh reports it.
  (void)session::session_refresh(editor.session);
  audio::audio_sync_with_project(editor.audio, editor.session);
  note_in_place_edit(editor);
}

void lane_item_drag_frame(EditorState& editor, SnapGuide& guide, const LaneItemDrag& drag,
                          const TimelineScale& scale, const TimelineAxis& axis, const GesturePointer& pointer) {
  project::Project& project = editor.session.package.project;
  if (project.scenes.empty()) return;
  const engine::SegmentList& segments = editor.session.segments;
  const double t = timeline_time_at_x(scale, axis, pointer.x);
  const double timeline_end = segments.output_length_ms();
  const std::vector<engine::LaneItem> items = engine::lane_items(project, segments);

  LaneItemValues values;
  if (drag.mode == ItemDragMode::Move) {
    const std::vector<double> candidates = timeline_snap_times(segments, items, drag.item_id);
    values = move_lane_item(drag, items, targets_of(editor, candidates, scale, axis, pointer), guide, t,
                            timeline_end, pointer);
  } else if (drag.mode == ItemDragMode::TrimStart) {
    values = trim_lane_item_start(drag, project::audio_clip_free_range(items, drag.item_id), t);
  } else {
    values = trim_lane_item_end(drag, project::audio_clip_free_range(items, drag.item_id), t, timeline_end);
  }
  const auto [kind, id] = split_key(drag.item_id);
  const bool changed = kind == engine::LaneItemKind::VoiceOver
                           ? write_take(project.scenes.front(), segments, id, values)
                           : write_music(project, segments, id, values);
  if (changed) audio::audio_sync_with_project(editor.audio, editor.session);
}

}  // namespace kr::app
