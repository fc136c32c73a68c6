#include "session/session_queries.hpp"

#include <algorithm>
#include <cmath>

#include "core/files.hpp"

namespace kr::session {
namespace {

constexpr double kMaxPixels = 4294967295.0;

// Rounded and limited to 0 ... 2^32 - 1; not a number gives 0.
std::uint32_t pixels(double value) {
  const double rounded = std::round(value);
  if (!(rounded > 0)) return 0;
  return static_cast<std::uint32_t>(std::min(rounded, kMaxPixels));
}

}  // namespace

double frame_source_time(const EditSession& session, double t) { return frame_source_time(session, session.segments, t); }

double frame_source_time(const EditSession& session, const engine::SegmentList& segments, double t) {
  if (segments.empty()) return 0;
  const double shown = engine::timeline_source_time(segments, t).value_or(0);
  const engine::Segment& segment = segments[*engine::segment_index_at(segments, t)];
  const double last_frame = segment.source_end_ms - 1000.0 / std::max(session.sources.fps, 1.0);
  return std::max(std::min(shown, last_frame), segment.source_start_ms);
}

std::pair<std::uint32_t, std::uint32_t> session_area_size_at(const EditSession& session, double t,
                                                            std::uint32_t height) {
  const RecordedArea area = recorded_area_at(session.recorded_areas, frame_source_time(session, t));
  const double area_width = std::max(double(session.sources.video_width), 1.0) * area.width;
  const double area_height = std::max(double(session.sources.video_height), 1.0) * area.height;
  std::uint32_t width = pixels(height * area_width / std::max(area_height, 0.000001));
  if (width < 3) width = 2;
  return {width & ~std::uint32_t{1}, height};
}

std::pair<std::uint32_t, std::uint32_t> session_picture_size_at(const EditSession& session, double t) {
  const auto& parts = session.output_layout.parts;
  if (parts.empty()) return {2, 2};
  const project::Rect& uv = parts[screen_part_index_at(parts, frame_source_time(session, t))].uv;
  return {std::max(pixels(session.sources.video_width * uv.width), 2u),
          std::max(pixels(session.sources.video_height * uv.height), 2u)};
}

Result<render::FrameScene, SessionError> session_video_frame_at(EditSession& session, double t, std::uint32_t width,
                                                                std::uint32_t height) {
  const double s = frame_source_time(session, t);
  session.screen.width_limit = session.preview_width;
  session.screen.fps = 60.0 / std::max(session.decode_divisor, 1.0);
  KR_TRY(source_frame_at(session.screen, session.gpu, s));
  session.frame_state.previous_time_ms.reset();

  const RecordedArea area = recorded_area_at(session.recorded_areas, s);
  render::FrameScene scene;
  scene.width = width;
  scene.height = height;
  scene.background = render::FrameBackground::Color{render::Rgba{0, 0, 0, 1}};
  render::Layer::Textured screen;
  screen.texture = session.screen.texture;
  screen.uv = {area.x, area.y, area.width, area.height};
  screen.rect = {0, 0, double(width), double(height)};
  scene.layers.push_back(render::Layer{std::move(screen)});
  return scene;
}

std::optional<std::filesystem::path> voice_over_file_path(const EditSession& session, std::string_view file_name) {
  auto path = core::join_confined(session.package.path / "voiceovers", file_name);
  if (!path) return std::nullopt;
  return std::move(*path);
}

}  // namespace kr::session
