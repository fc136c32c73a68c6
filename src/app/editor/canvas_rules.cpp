#include "app/editor/canvas_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/slice_edit.hpp"
#include "engine/timeline.hpp"
#include "render/compositor.hpp"
#include "session/frame_scene.hpp"
#include "session/session_queries.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {
namespace {

constexpr std::uint32_t kFullRows = 1080;
constexpr std::uint32_t kPerformanceRows = 720;
constexpr std::uint32_t kShownRowsStep = 180;
constexpr std::uint32_t kFewestRows = 540;
constexpr std::uint32_t kScrubRows = session::kScrubWidth * 9 / 16;
constexpr double kIndicatorFrom = 1.02;
constexpr float kWantedHeight = 308;
constexpr float kMonitorMargin = 80;
constexpr float kSlot = 48;
constexpr float kStripPadding = 20;
constexpr float kStripWidth = 56;
// The image or video and the automatic zooms end their groups.
constexpr std::size_t kImageGroup = 1;
constexpr std::size_t kZoomsGroup = 4;

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

Result<void, std::string> render_raw_frame(EditorState& editor, std::uint32_t width, std::uint32_t height) {
  auto scene = session::session_video_frame_at(editor.session, editor.playhead_ms, width, height);
  if (!scene) return tl::unexpected(scene.error().chain());
  auto drawn = render::composite_frame(*editor.compositor, *scene);
  if (!drawn) return tl::unexpected(drawn.error().text());
  return {};
}

Result<void, std::string> render_styled_frame(EditorState& editor, std::uint32_t width, std::uint32_t height) {
  auto drawn = session::render_session_frame(editor.session, *editor.compositor, editor.playhead_ms, width, height);
  if (!drawn) return tl::unexpected(drawn.error().chain());
  return {};
}

}  // namespace

std::uint32_t canvas_render_height(const EditorState& editor) {
  const std::uint32_t chosen = editor.preview_performance ? kPerformanceRows : kFullRows;
  // The crop dialog shows the recording itself, to the pixel.
  if (editor.crop_dialog) return chosen;
  std::uint32_t rows = chosen;
  if (editor.canvas.shown_rows && *editor.canvas.shown_rows > 0) {
    const double steps = std::ceil(std::min(double(*editor.canvas.shown_rows), double(kFullRows)) / kShownRowsStep);
    rows = std::min(chosen, std::max(kFewestRows, static_cast<std::uint32_t>(steps) * kShownRowsStep));
  }
  // A dragged playhead shows a new picture every frame, decoded at most
  // `kScrubWidth` wide: it renders at that size, and the exact frame of
  // the release at the full one.
  return editor.session.scrubbing ? std::min(rows, kScrubRows) : rows;
}

std::pair<std::uint32_t, std::uint32_t> canvas_render_size(const EditorState& editor) {
  const std::uint32_t height = canvas_render_height(editor);
  if (editor.crop_dialog) return session::session_area_size_at(editor.session, editor.playhead_ms, height);
  const project::Rect& canvas = editor.session.output_layout.layout.canvas;
  return {preview_width_for(canvas.width, canvas.height, height), height};
}

bool canvas_needs_render(const EditorState& editor) {
  return !editor.rendered_preview_time || *editor.rendered_preview_time != editor.playhead_ms ||
         session::session_has_decoded_news(editor.session);
}

double canvas_decode_divisor(const EditorState& editor) {
  const engine::SegmentList& segments = editor.session.segments;
  if (!editor.playing || segments.empty()) return 1;
  const std::optional<std::size_t> at = engine::segment_index_at(segments, std::max(editor.playhead_ms, 0.0));
  return 1.0 / segments[*at].time_scale;
}

namespace {

// Starts the copy of the frame the last streamed render left in the target,
// before the next one draws over it.
Result<void> start_unread_copy(EditorState& editor) {
  if (!editor.canvas.target_unread || !editor.canvas.ring || !editor.compositor) return {};
  editor.canvas.target_unread = false;
  return editor.canvas.ring->start(*editor.compositor);
}

void preview_error(EditorState& editor, std::string_view reason) {
  std::string text = "Preview error: ";
  text.append(reason);
  show_notice(editor, std::move(text));
}

}  // namespace

bool render_canvas_frame(EditorState& editor) {
  if (canvas_streams(editor)) {
    if (auto started = start_unread_copy(editor); !started) preview_error(editor, started.error().text());
  }
  const auto [width, height] = canvas_render_size(editor);
  editor.preview_width = width;
  editor.preview_height = height;
  editor.session.preview_width = width;
  editor.session.decode_divisor = canvas_decode_divisor(editor);
  editor.rendered_preview_time = editor.playhead_ms;
  Result<void, std::string> drawn = tl::unexpected(editor.compositor_error.value_or("no compositor"));
  if (editor.compositor) {
    drawn = editor.crop_dialog ? render_raw_frame(editor, width, height) : render_styled_frame(editor, width, height);
  }
  ++editor.canvas.renders;
  if (!drawn) {
    preview_error(editor, drawn.error());
    return false;
  }
  return true;
}

bool canvas_streams(const EditorState& editor) { return editor.playing || editor.session.scrubbing; }

Result<std::optional<render::ReadBackFrame>> canvas_read_back(EditorState& editor) {
  render::Compositor& compositor = *editor.compositor;
  if (!canvas_streams(editor)) {
    end_canvas_playback(editor);
    KR_TRY_ASSIGN(auto pixels, render::read_back_frame(compositor));
    const render::GpuImage& target = compositor.target();
    return render::ReadBackFrame{target.width(), target.height(), std::move(pixels)};
  }
  if (!editor.canvas.ring) editor.canvas.ring.emplace(editor.session.gpu, 1, render::ReadBackMode::Measured);
  editor.canvas.target_unread = true;
  render::ReadBackRing& ring = *editor.canvas.ring;
  if (ring.pending() == 0) return std::optional<render::ReadBackFrame>{};
  KR_TRY_ASSIGN(auto frame, ring.finish());
  return std::optional<render::ReadBackFrame>{std::move(frame)};
}

Result<std::optional<render::ReadBackFrame>> canvas_pending_frame(EditorState& editor) {
  KR_TRY(start_unread_copy(editor));
  if (!editor.canvas.ring || editor.canvas.ring->pending() == 0) return std::optional<render::ReadBackFrame>{};
  KR_TRY_ASSIGN(auto frame, editor.canvas.ring->finish());
  return std::optional<render::ReadBackFrame>{std::move(frame)};
}

void end_canvas_playback(EditorState& editor) {
  editor.canvas.ring.reset();
  editor.canvas.target_unread = false;
}

void decode_ahead_for_delete(EditorState& editor) {
  session::EditSession& session = editor.session;
  const project::Scene* scene = first_scene(editor);
  if (!editor.selected_cut || !scene || editor.playing || session.scrubbing || editor.crop_dialog) return;
  // Only once the picture at the playhead is the exact one: asking ahead
  // before would keep the decoders from the frame the user waits for.
  if (editor.rendered_preview_time != editor.playhead_ms || session.screen.awaiting_exact) return;
  const std::size_t piece = *editor.selected_cut;
  const std::vector<project::Slice>& slices = scene->slices;
  if (piece >= slices.size() || slices[piece].krCard) return;
  const CanvasState::DeleteAhead key{piece, editor.playhead_ms, session.revision};
  if (editor.canvas.delete_ahead == key) return;
  editor.canvas.delete_ahead = key;
  // Time before the piece maps as it did: nothing new to decode.
  const engine::SegmentList& segments = session.segments;
  const auto here = std::find_if(segments.begin(), segments.end(),
                                 [&](const engine::Segment& segment) { return segment.slice_index == piece; });
  if (here == segments.end() || editor.playhead_ms < here->output_start_ms) return;
  const engine::SegmentList after = engine::timeline_segments(engine::remove_slice(slices, piece));
  session::decode_ahead_for_timeline(session, after, editor.playhead_ms);
}

PointRect canvas_picture_rect(const PointRect& available, std::pair<std::uint32_t, std::uint32_t> frame_size,
                              float preview_scale) {
  const float aspect = static_cast<float>(frame_size.first) / std::max(static_cast<float>(frame_size.second), 1.0f);
  float fit_width = available.width;
  float fit_height = available.width / aspect;
  if (available.width / aspect * preview_scale > available.height) {
    fit_width = available.height * aspect;
    fit_height = available.height;
  }
  const float width = fit_width * preview_scale;
  const float height = fit_height * preview_scale;
  return {available.x + (available.width - width) / 2, available.y + (available.height - height) / 2, width, height};
}

PointRect CanvasMapping::pixels_to_points(const project::Rect& pixels) const {
  const double s = scale();
  return {static_cast<float>(picture.x + pixels.x * s), static_cast<float>(picture.y + pixels.y * s),
          static_cast<float>(pixels.width * s), static_cast<float>(pixels.height * s)};
}

PointRect CanvasMapping::fractions_to_points(const project::Rect& fractions) const {
  return {static_cast<float>(picture.x + fractions.x * picture.width),
          static_cast<float>(picture.y + fractions.y * picture.height),
          static_cast<float>(fractions.width * picture.width), static_cast<float>(fractions.height * picture.height)};
}

std::pair<double, double> CanvasMapping::delta_to_fractions(double dx, double dy) const {
  const double s = scale();
  return {dx / s / frame_width, dy / s / frame_height};
}

std::optional<ZoomIndicator> canvas_zoom_indicator(const session::FrameState& frame) {
  const project::Rect& k = frame.zoom_content;
  const project::Rect& s = frame.zoom_frame;
  const double factor = k.width / std::max(frame.unzoomed_width, 0.000001);
  if (!frame.screen_shown || !(factor >= kIndicatorFrom)) return std::nullopt;
  ZoomIndicator indicator;
  indicator.factor = factor;
  char label[32];
  std::snprintf(label, sizeof label, "%.1f\u00d7", factor);
  indicator.label = label;
  const double kw = std::max(k.width, 0.000001);
  const double kh = std::max(k.height, 0.000001);
  indicator.u0x = clamp01((s.x - k.x) / kw);
  indicator.u0y = clamp01((s.y - k.y) / kh);
  indicator.u1x = clamp01((s.x + s.width - k.x) / kw);
  indicator.u1y = clamp01((s.y + s.height - k.y) / kh);
  return indicator;
}

bool count_canvas_frame(CanvasState& canvas) {
  if (canvas.frames_shown > 6) return false;
  return canvas.frames_shown++ == 6;
}

std::optional<WindowGrowth> canvas_window_growth(float available_height, std::optional<PointRect> inner,
                                                 std::optional<float> monitor_height) {
  if (available_height >= kWantedHeight) return std::nullopt;  // false for NaN: grows
  if (!inner || !monitor_height) return std::nullopt;
  const float missing = std::isnan(available_height) ? 0 : kWantedHeight - available_height;
  const float height = std::min(inner->height + missing, *monitor_height - kMonitorMargin);
  if (!(height > inner->height + 1)) return std::nullopt;
  return WindowGrowth{inner->width, height, inner->x, std::max((*monitor_height - height) / 2 - 10, 25.0f)};
}

ToolBarLayout canvas_tool_bar_layout(const PointRect& area) {
  ToolBarLayout layout;
  const float room = std::floor((area.height - kStripPadding) / kSlot);
  const std::size_t n = room > 0 ? static_cast<std::size_t>(room) : 0;
  const std::size_t all = INSERT_GROUPS.size();
  layout.more_from = all;
  if (n == 0) return layout;
  const std::size_t tools = n >= all ? all : n - 1;
  for (std::size_t group = 0; group < tools; ++group) {
    const bool ends_group = group == kImageGroup || group == kZoomsGroup;
    layout.slots.push_back({group, ends_group && group + 1 < tools});
  }
  if (tools < all) {
    layout.more_from = tools;
    layout.slots.push_back({std::nullopt, false});
  }
  const float height = kSlot * static_cast<float>(layout.slots.size()) + 12;
  layout.strip = {area.x + 4, std::max(area.y + area.height / 2 - height / 2, area.y + 4), kStripWidth, height};
  return layout;
}

bool voice_over_tool_active(const EditorState& editor) {
  return editor.voice_over_take.has_value() || editor.voice_over_window_open;
}

}  // namespace kr::app
