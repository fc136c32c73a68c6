#include "app/timeline/panel_frame.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/timeline/clip_menu_actions.hpp"
#include "app/timeline/zoom_mask_lanes.hpp"
#include "app/editor/editor_state.hpp"
#include "audio/audio_player.hpp"
#include "engine/audio_lanes.hpp"
#include "project/timeline/scene_lists.hpp"
#include "session/edit_session.hpp"

namespace kr::app {
namespace {

constexpr float kRowGap = 8;

float block_height(std::uint32_t lanes, float lane_height) {
  if (lanes == 0) return 0;
  return static_cast<float>(lanes) * lane_height + static_cast<float>(lanes - 1) * kLanePitchGap + kRowGap;
}

std::uint32_t highest_lane(const std::vector<engine::LaneItem>& items) {
  std::uint32_t highest = 0;
  for (const engine::LaneItem& item : items) highest = std::max(highest, item.layer);
  return highest;
}

// The snapshot of the move drag in progress, when one runs: the audio clip's
// first, else the lane item's.
const project::Project* moving_drag_snapshot(const TimelineState& state) {
  if (state.audio_clip_drag && state.audio_clip_drag->mode == ItemDragMode::Move) return &state.audio_clip_drag->snapshot;
  if (state.lane_item_drag && state.lane_item_drag->mode == ItemDragMode::Move) return &state.lane_item_drag->snapshot;
  return nullptr;
}

bool is_layer_track(const project::Track& track) {
  return track.kind == project::TimelineTrackKind::Text ||
         (track.kind == project::TimelineTrackKind::Video && track.role == "overlay");
}

}  // namespace

TimelineLayout timeline_layout(const TimelineRows& rows) {
  TimelineLayout layout;
  layout.audio_height = rows.audio_block ? block_height(std::max(rows.audio_lanes, 1u), kAudioLaneHeight) : 0;
  layout.layer_block = layout.audio_block + layout.audio_height;
  layout.layer_height = block_height(rows.layer_lanes, kLayerLaneHeight);
  layout.mask_row = layout.layer_block + layout.layer_height;
  const float masks = rows.masks ? kRangeRowHeight + kRowGap : 0;
  layout.zoom_row = layout.mask_row + masks;
  const float zooms = rows.zooms ? kRangeRowHeight + kRowGap : 0;
  layout.content_height = 126 + layout.audio_height + layout.layer_height + masks + zooms;
  return layout;
}

TimelineRows timeline_rows(const EditorState& editor, const TimelineState& state) {
  TimelineRows rows;
  const project::Project& project = editor.session.package.project;
  if (project.scenes.empty()) return rows;
  const project::Scene& scene = project.scenes.front();
  const bool has_tracks = !audio::requested_track_kinds(audio::audio_project_view(editor.session)).empty();
  const auto detached = project::read_scene_audio_clips(scene);
  const auto& music = project.config.audio.backgroundAudioFileName;
  rows.audio_block = (has_tracks && detached && !detached->empty()) || !scene.voiceOvers.empty() ||
                     (music && session::package_asset_path(editor.session, *music).has_value());
  std::uint32_t lanes = highest_lane(engine::lane_items(project, editor.session.segments)) + 1;
  if (const project::Project* before = moving_drag_snapshot(state)) {
    lanes = std::max(lanes, highest_lane(engine::lane_items(*before, editor.session.segments)) + 2);
  }
  rows.audio_lanes = lanes;
  const auto tracks = project::read_scene_tracks(scene);
  rows.layer_lanes = static_cast<std::uint32_t>(std::count_if(tracks.begin(), tracks.end(), is_layer_track));
  rows.masks = !scene.masks.empty();
  rows.zooms = !scene.zooms.empty();
  return rows;
}

const TimelineRows& timeline_rows_of_frame(TimelineState& state, const EditorState& editor) {
  const bool moving = moving_drag_snapshot(state) != nullptr;
  const std::uint64_t revision = editor.session.revision;
  if (!state.rows_memo || state.rows_memo->revision != revision || state.rows_memo->moving_drag != moving) {
    state.rows_memo = TimelineState::RowsMemo{revision, moving, timeline_rows(editor, state)};
  }
  return state.rows_memo->rows;
}

const TimelineState::SceneAudioClips& scene_audio_clips_of_frame(TimelineState& state, const EditorState& editor) {
  const std::uint64_t revision = editor.session.revision;
  if (state.scene_audio_clips && state.scene_audio_clips->revision == revision) return *state.scene_audio_clips;
  TimelineState::SceneAudioClips clips{revision, recorded_audio_tracks(editor), std::nullopt, {}};
  const project::Project& project = editor.session.package.project;
  if (!project.scenes.empty()) {
    const project::Scene& scene = project.scenes.front();
    clips.stored = project::read_scene_audio_clips(scene);
    if (clips.stored && !clips.tracks.empty()) {
      clips.placed = engine::scene_audio_clips(scene, clips.tracks, project.config.audio, clips.stored);
    }
  }
  return state.scene_audio_clips.emplace(std::move(clips));
}

const TimelineState::ZoomMaskRow& zoom_mask_items_of_frame(TimelineState& state, const EditorState& editor,
                                                           const TimelineAxis& axis, bool is_mask) {
  std::optional<TimelineState::ZoomMaskRow>& kept = is_mask ? state.mask_row : state.zoom_row;
  const std::uint64_t revision = editor.session.revision;
  const engine::SegmentList& segments = editor.session.segments;
  if (kept && kept->revision == revision && kept->segments == segments.size()) return *kept;
  TimelineState::ZoomMaskRow row{revision, segments.size(), {}, {}};
  const project::Project& project = editor.session.package.project;
  if (!project.scenes.empty()) {
    row.items = zoom_mask_lane_items(project.scenes.front(), is_mask);
    row.spans.reserve(row.items.size());
    for (const ZoomMaskLaneItem& item : row.items)
      row.spans.push_back(source_range_axis_spans(segments, axis, item.source_start_ms, item.source_end_ms));
  }
  return kept.emplace(std::move(row));
}

float timeline_panel_height(const TimelineLayout& layout, float available_height) {
  return std::max(available_height, layout.content_height);
}

std::optional<float> timeline_fit_zoom(float panel_width, double content_ms) {
  const double fit = (static_cast<double>(panel_width) - 2 * kTimelineMarginPx) / (content_ms / 1000);
  if (!std::isfinite(fit) || fit <= 0) return std::nullopt;
  return static_cast<float>(std::clamp(fit, double{kMinPxPerSecond}, double{kMaxPxPerSecond}));
}

void fit_timeline_once(TimelineState& state, float panel_width, const TimelineAxis& axis) {
  if (state.fitted) return;
  state.fitted = true;
  if (state.px_per_second != 40.0f || state.scroll_x != 0.0f) return;
  if (const auto fit = timeline_fit_zoom(panel_width, axis_content_ms(axis))) state.px_per_second = *fit;
}

float apply_timeline_wheel(TimelineState& state, const TimelineWheel& wheel, float origin_x) {
  if (wheel.alt) return -wheel.dy;
  float dx = wheel.dx;
  float zoom = wheel.zoom_factor;
  if (wheel.shift) {
    dx += wheel.dy;
  } else if (std::abs(dx) < std::abs(wheel.dy)) {
    zoom *= std::clamp(1 + 0.004f * wheel.dy, 0.5f, 2.0f);
    dx = 0;
  }
  if (std::abs(zoom - 1) > 0.0001f) {
    const float old = state.px_per_second;
    const float next = std::clamp(zoom * old, kMinPxPerSecond, kMaxPxPerSecond);
    if (wheel.pointer_x) {
      const float a = *wheel.pointer_x - origin_x - kTimelineMarginPx;
      state.scroll_x = next * (a + state.scroll_x) / old - a;
    }
    state.px_per_second = next;
    state.follow_playhead = false;
  }
  if (dx != 0) {
    state.scroll_x -= dx;
    state.follow_playhead = false;
  }
  return 0;
}

void zoom_timeline_in(TimelineState& state) {
  state.px_per_second = std::min(state.px_per_second * kZoomKeyFactor, kMaxPxPerSecond);
}

void zoom_timeline_out(TimelineState& state) {
  state.px_per_second = std::max(state.px_per_second / kZoomKeyFactor, kMinPxPerSecond);
}

void clamp_timeline_scroll(TimelineState& state, const TimelineAxis& axis, float panel_width) {
  const TimelineScale scale{0, state.px_per_second, 0};
  const float most = std::max(timeline_content_width(scale, axis) - panel_width, 0.0f);
  state.scroll_x = std::min(std::max(state.scroll_x, 0.0f), most);
}

void open_timeline_menu(TimelineState& state, TimelineMenuTarget target, double time_ms) {
  state.menu = std::move(target);
  state.menu_open_requested = true;
  state.context_menu_time_ms = time_ms;
}

void note_timeline_playback(TimelineState& state, bool playing) {
  if (playing && !state.was_playing) state.follow_playhead = true;
  state.was_playing = playing;
}

void apply_timeline_seek(EditorState& editor, const TimelineState& state, std::optional<double> seek_ms,
                         bool button_held) {
  const bool scrubbing = seek_ms && button_held && !state.range_drag;
  if (editor.session.scrubbing != scrubbing) {
    editor.session.scrubbing = scrubbing;
    editor.rendered_preview_time.reset();
  }
  if (!seek_ms || state.range_drag) return;
  editor.playing = false;
  editor.playback_tick_at.reset();
  editor.playhead_ms = std::clamp(*seek_ms, 0.0, std::max(editor.timeline_end_ms(), 0.0));
  audio::player_seek(editor.audio, editor.playhead_ms, false);
}

void tidy_timeline_selection(EditorState& editor) {
  if (editor.selected_cut || editor.selected_zoom || editor.selected_mask || editor.selected_audio_clip) {
    editor.selected_voice_over.reset();
    editor.selected_music_clip.reset();
  }
  const bool other = editor.selected_cut || editor.selected_zoom || editor.selected_mask ||
                     editor.selected_audio_clip || editor.selected_layer_item || editor.selected_voice_over ||
                     editor.selected_music_clip;
  if (other) editor.selected_chapter.reset();
}

void follow_timeline_playhead(TimelineState& state, const EditorState& editor, const TimelineAxis& axis,
                              const TimelineScale& scale, float left, float right) {
  if (!editor.playing || !state.follow_playhead) return;
  const double axis_ms = axis_ms_from_output(axis, editor.playhead_ms);
  const float x = axis_x(scale, axis_ms);
  if (x <= right - 40 && x >= left) return;
  const float width = right - left;
  state.scroll_x =
      std::max(static_cast<float>(axis_ms / 1000 * state.px_per_second) - 0.2f * width, 0.0f);
}

}  // namespace kr::app
