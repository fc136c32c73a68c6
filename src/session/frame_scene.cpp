#include "session/frame_scene.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "engine/timeline.hpp"
#include "render/color.hpp"
#include "session/camera_layer.hpp"
#include "session/background_decoder.hpp"
#include "session/camera_layout.hpp"
#include "session/caption_layers.hpp"
#include "session/cursor_layers.hpp"
#include "session/frame_background.hpp"
#include "session/frame_motion.hpp"
#include "session/mask_layers.hpp"
#include "session/screen_layers.hpp"
#include "session/session_queries.hpp"
#include "session/shortcut_overlay.hpp"
#include "session/track_layers.hpp"

namespace kr::session {

namespace {

using project::Rect;

// `t` within the video: NaN and negative times give 0, later ones its end.
double clamp_to_video(const engine::SegmentList& segments, double t) {
  const double end = std::max(segments.output_length_ms(), 0.0);
  return t > 0 ? std::min(t, end) : 0;
}

// What tells this frame from the previous one: the source-time step since
// it, and whether it was too far away to continue from. Only the camera's
// face tracking uses it, since it follows the pictures it was shown; the
// springs' motion depends on the time alone (frame_motion.hpp).
struct FrameStep {
  double step_ms = 0;
  bool reset = true;
};

// True when a slice that jumps in the recording (its source start more
// than 1 ms from the previous slice's source end) starts after the previous
// frame `previous` and at or before `tc`, or less than 1 ms before `tc`.
// Frames rarely land on the cut itself (a cut at 1234 ms sees frames at
// 1233.3 and 1250 at 60 frames a second), so the first frame past it
// snaps wherever it falls.
bool crosses_cut(const engine::SegmentList& segments, std::optional<std::size_t> segment, double previous,
                 double tc) {
  if (!segment) return false;
  for (std::size_t j = *segment; j >= 1; --j) {
    const engine::Segment& here = segments[j];
    if (here.output_start_ms <= previous && tc - here.output_start_ms >= 1) break;
    if (std::abs(here.source_start_ms - segments[j - 1].source_end_ms) > 1) return true;
  }
  return false;
}

// Decides continuity against the session's previous frame and remembers
// this one. Without a segment the frame counts as one of scale 1.
FrameStep frame_step(FrameState& state, const engine::SegmentList& segments, std::optional<std::size_t> segment,
                     double tc, std::size_t part) {
  FrameStep step;
  const std::optional<double> previous = state.previous_time_ms;
  if (previous && tc - *previous >= 0 && tc - *previous < kContinuousFrameMs) {
    const double scale = segment ? segments[*segment].time_scale : 1;
    step.step_ms = (tc - *previous) / scale;
    step.reset = state.previous_screen_part != part || crosses_cut(segments, segment, *previous, tc);
  }
  state.previous_time_ms = tc;
  state.previous_screen_part = part;
  return step;
}

render::Rect to_render(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

void append(std::vector<render::Layer>& to, std::vector<render::Layer> from) {
  for (render::Layer& layer : from) to.push_back(std::move(layer));
}

// A title card: its background and the track items, nothing of the
// recording.
render::FrameScene card_frame(EditSession& session, const project::Slice& slice, double tc, std::uint32_t width,
                              std::uint32_t height) {
  session.frame_state.previous_time_ms.reset();
  session.frame_state.screen_shown = false;
  session.frame_state.zoom_content = {};
  session.frame_state.zoom_frame = {};
  session.frame_state.unzoomed_width = 0;

  render::FrameScene scene;
  scene.width = width;
  scene.height = height;
  std::optional<render::Rgba> color;
  if (slice.krCard && slice.krCard->background) color = render::parse_hex_color(*slice.krCard->background);
  if (color)
    scene.background = render::FrameBackground::Color{*color};
  else
    scene.background = frame_background(session);
  const std::vector<VisibleTrackItem> items = track_items_at(session.tracks, session.segments, tc);
  track_item_layers(session.tracks, session.gpu, session.package.path, items, tc, width, height,
                    session.preview_width.value_or(0), scene.layers);
  scene_transition_state(session, scene, tc);
  return scene;
}

}  // namespace

std::uint64_t held_frame_key(const EditSession& session, std::size_t slice_index) {
  return (session.revision << 20) | std::uint64_t(slice_index);
}

std::uint8_t transition_kind_code(std::string_view kind) {
  if (kind == "blur") return 2;
  if (kind == "fade-black") return 1;
  return 0;
}

void scene_transition_state(const EditSession& session, render::FrameScene& scene, double t) {
  const engine::SegmentList& segments = session.segments;
  const std::vector<project::Slice>& slices = session.package.project.scenes.front().slices;
  scene.hold_id.reset();
  scene.transition.reset();

  const std::size_t next = segments.empty() ? 0 : segments[*engine::segment_index_at(segments, std::max(t, 0.0))]
                                                          .slice_index + 1;
  if (next < segments.size() && next < slices.size() && slices[next].krTransition) {
    const double start = segments[next].output_start_ms;
    if (start - kHoldBeforeTransitionMs <= t && t < start) scene.hold_id = held_frame_key(session, next);
  }

  if (const auto active = engine::transition_at(slices, segments, t)) {
    render::FrameTransition transition;
    if (active->slice_index != 0) transition.held_id = held_frame_key(session, active->slice_index);
    transition.progress = active->progress;
    transition.kind = transition_kind_code(active->kind);
    scene.transition = transition;
  }
}

namespace {

// The source times at which the pieces of the scene after segment `segment`
// start where the source jumps (not where a piece goes on from where the one
// before it ended), nearest first, at most `kPositionedReaders`.
std::vector<double> cut_source_times(const engine::SegmentList& segments, std::optional<std::size_t> segment) {
  std::vector<double> times;
  if (!segment) return times;
  std::optional<double> played_to = segments[*segment].source_end_ms;
  for (std::size_t i = *segment + 1; i < segments.size() && times.size() < kPositionedReaders; ++i) {
    const engine::Segment& piece = segments[i];
    if (piece.held || piece.length_ms() <= 0) continue;
    if (!played_to || std::fabs(piece.source_start_ms - *played_to) > 1000.0 / 60) times.push_back(piece.source_start_ms);
    played_to = piece.source_end_ms;
  }
  return times;
}

// Keeps the screen's and the camera's background decoders positioned at
// the cuts after the playhead, so that playing across one, or a click on a
// piece's start, reads on from a decoder started there.
void position_readers_at_cuts(EditSession& session, const engine::SegmentList& segments,
                              std::optional<std::size_t> segment) {
  if (!session.screen.background || session.scrubbing) return;
  std::vector<double> times = cut_source_times(segments, segment);
  if (session.camera && session.camera->background && !session.package.project.config.camera.hide) {
    std::vector<double> camera_times = times;
    for (double& t : camera_times) t += session.sources.camera_offset_ms;
    background_position_readers(*session.camera, std::move(camera_times));
  }
  background_position_readers(session.screen, std::move(times));
}

}  // namespace

Result<render::FrameScene, SessionError> build_frame_scene(EditSession& session, double t, std::uint32_t width,
                                                           std::uint32_t height) {
  session_apply_input_events(session);
  const project::Config& config = session.package.project.config;
  const project::Scene& first_scene = session.package.project.scenes.front();
  const engine::SegmentList& segments = session.segments;
  const double k = double(height) / 1000.0;

  // The clamped time, its segment, and a card's own frame.
  const double tc = clamp_to_video(segments, t);
  const std::optional<std::size_t> segment = engine::segment_index_at(segments, tc);
  const project::Slice* slice = nullptr;
  if (segment && segments[*segment].slice_index < first_scene.slices.size())
    slice = &first_scene.slices[segments[*segment].slice_index];
  if (segment && segments[*segment].held && slice) {
    session_start_input_events(session);
    return card_frame(session, *slice, tc, width, height);
  }

  // The source time shown, its screen part, where the camera layout puts
  // screen and camera, and the step from the previous frame.
  const FramePoint point = frame_point(session, tc);
  const double u = point.source_ms;
  const ScreenPart& part = session.output_layout.parts[point.screen_part];
  const CameraPlacement& placement = point.placement;
  const bool screen_drawn = !point.camera_visible || placement.screen_visible;
  const FrameStep step = frame_step(session.frame_state, segments, segment, tc, point.screen_part);

  // The pictures: the screen must decode, the camera may fail.
  session.screen.width_limit = session.preview_width ? session.preview_width : session.screen_decode_width;
  if (session.scrubbing) session.screen.width_limit = std::min(session.preview_width.value_or(kScrubWidth), kScrubWidth);
  session.screen.fps = 60.0 / std::max(session.decode_divisor, 1.0);
  auto screen_shown = source_frame_at(session.screen, session.gpu, u);
  position_readers_at_cuts(session, segments, segment);
  session_start_input_events(session);
  KR_TRY(screen_shown);
  if (point.camera_visible) decode_camera_frame(session, u);

  // The cursor, the zoomed view and the camera's box at this time.
  const FrameMotion motion = frame_motion_at(session, tc, point);
  const std::optional<engine::CursorState>& cursor = motion.cursor;
  const Rect& viewport = motion.viewport;
  const project::Size bounds{session.sources.capture_rect.width, session.sources.capture_rect.height};
  const Rect viewport_pixels{viewport.x * k, viewport.y * k, viewport.width * k, viewport.height * k};
  const double zoom_factor = screen_zoom_factor(viewport.width, placement.screen_placement.screen.width);

  // The screen's look; with a device, its content rectangle is the
  // screen from here on.
  // Decoded for the export near the size it is drawn at, the screen is
  // drawn at its decoded size: copied pixel for pixel, not sampled.
  const Rect screen_pixels = export_screen_rect(session, viewport_pixels, session.screen.texture.width(),
                                                session.screen.texture.height());
  ScreenStage stage = screen_stage(config, k, screen_pixels, zoom_factor, session.screen.texture,
                                   to_render(part.uv), screen_drawn);
  const InputMapping mapping{bounds, part.uv, stage.screen_rect};

  // The layers, in drawing order.
  session.frame_state.screen_shown = screen_drawn;
  session.frame_state.screen_rect = stage.screen_rect;
  const Rect& shown = placement.screen_placement.screen;
  session.frame_state.zoom_content = viewport_pixels;
  session.frame_state.zoom_frame = {shown.x * k, shown.y * k, shown.width * k, shown.height * k};
  session.frame_state.unzoomed_width = shown.width * k;
  const std::vector<VisibleTrackItem> items = track_items_at(session.tracks, segments, tc);

  render::FrameScene scene;
  scene.width = width;
  scene.height = height;
  std::vector<render::Layer> between;
  if (screen_drawn) {
    const MaskScreen mask_screen{stage.screen_rect,
                                 stage.screen_radius,
                                 part.uv,
                                 session.screen.texture,
                                 session.screen.held ? &*session.screen.held : nullptr,
                                 double(std::max(session.sources.video_width, 1u)),
                                 double(std::max(session.sources.video_height, 1u))};
    between = mask_layers(first_scene.masks, u, mask_screen);
    append(between, backdrop_layers(items, mask_screen));
    append(between, click_layers(config.cursor, session.input_timeline, u, mapping, k, zoom_factor));
  }
  append_screen_group(scene.layers, std::move(stage), std::move(between));

  CameraFrame camera;
  camera.placement = placement;
  camera.box = motion.camera;
  camera.k = k;
  camera.source_ms = u;
  camera.step_ms = step.step_ms;
  camera.reset = step.reset;
  camera.shadow = frame_shadow(config.styles.shadow, k);
  if (auto layer = camera_layer(session, camera)) scene.layers.emplace_back(std::move(*layer));

  const CursorVisibility visibility{screen_drawn, slice && slice->hideCursor, cursor.has_value()};
  if (!cursor_hidden(config.cursor, session.input_timeline, u, visibility)) {
    const std::string type = cursor_type_at(config.cursor, session.input_timeline, u);
    if (const auto sprite = cursor_sprite(session.cursor_textures, session.recorded_cursors, session.gpu,
                                          config.cursor.set.id, type))
      scene.layers.emplace_back(cursor_layer(*sprite, mapping.output(cursor->x, cursor->y), cursor->press_scale,
                                             cursor->rotation, config.cursor.size, k, zoom_factor));
  }

  track_item_layers(session.tracks, session.gpu, session.package.path, items, tc, width, height,
                    session.preview_width.value_or(0), scene.layers);
  caption_layers(session.captions, config.captions, session.gpu, u, width, height, scene.layers);
  shortcut_layers(session.shortcut_labels, config.captions, session.gpu, u, width, height, scene.layers);

  // The background and the transition state.
  scene.background = frame_background(session);
  scene_transition_state(session, scene, tc);
  return scene;
}

std::optional<double> held_frame_fill_time(const EditSession& session, const render::Compositor& compositor,
                                           double t, std::uint32_t width, std::uint32_t height) {
  const engine::SegmentList& segments = session.segments;
  const auto active = engine::transition_at(session.package.project.scenes.front().slices, segments,
                                            clamp_to_video(segments, t));
  if (!active || active->slice_index == 0 || active->slice_index >= segments.size()) return std::nullopt;
  // The compositor checks the held frame against its current target, which
  // still has the previous frame's size: check against this frame's.
  const render::GpuImage& held = compositor.held_image();
  if (render::held_frame_usable(compositor, held_frame_key(session, active->slice_index)) &&
      held.width() == std::max(width, 1u) && held.height() == std::max(height, 1u))
    return std::nullopt;
  return segments[active->slice_index].output_start_ms - 1;
}

void decode_ahead_for_timeline(EditSession& session, const engine::SegmentList& segments, double t) {
  if (segments.empty() || session.package.project.scenes.empty()) return;
  const double tc = clamp_to_video(segments, t);
  const std::optional<std::size_t> segment = engine::segment_index_at(segments, tc);
  if (!segment || segments[*segment].held) return;
  const double u = frame_source_time(session, segments, tc);
  background_decode_ahead(session.screen, u);
  if (session.camera && !session.package.project.config.camera.hide) {
    background_decode_ahead(*session.camera, u + session.sources.camera_offset_ms);
  }
}

Result<void, SessionError> render_session_frame(EditSession& session, render::Compositor& compositor, double t,
                                                std::uint32_t width, std::uint32_t height) {
  const auto draw = [&](const render::FrameScene& scene) -> Result<void, SessionError> {
    auto drawn = render::composite_frame(compositor, scene);
    if (!drawn) return fail(SessionError::message(drawn.error().text()));
    return {};
  };
  if (const std::optional<double> fill = held_frame_fill_time(session, compositor, t, width, height)) {
    KR_TRY_ASSIGN(render::FrameScene before, build_frame_scene(session, *fill, width, height));
    // Held under the key of the transition's slice even when zero-length
    // slices lie before it, so that the frame at t finds it.
    const auto active = engine::transition_at(session.package.project.scenes.front().slices, session.segments,
                                              clamp_to_video(session.segments, t));
    before.hold_id = held_frame_key(session, active->slice_index);
    KR_TRY(draw(before));
  }
  KR_TRY_ASSIGN(const render::FrameScene scene, build_frame_scene(session, t, width, height));
  return draw(scene);
}

}  // namespace kr::session
