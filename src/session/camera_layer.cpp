#include "session/camera_layer.hpp"

#include <algorithm>
#include <cmath>

#include "core/log.hpp"
#include "core/utf8.hpp"
#include "engine/springs.hpp"
#include "render/color_grade.hpp"
#include "session/assets.hpp"
#include "session/face_tracker.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;
using project::Rect;

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = core::logger("kr_session");
  return logger;
}

bool same_rect(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

std::optional<Rect> camera_target_rect(const CameraPlacement& placement, const Rect& zoomed_screen, bool zoomed) {
  switch (placement.kind) {
    case CameraPlacementKind::ScreenOnly:
      return std::nullopt;
    case CameraPlacementKind::Panel:
      return placement.camera_rect;
    case CameraPlacementKind::Floating:
      break;
  }
  const Rect& screen = placement.screen_placement.screen;
  const Rect& area = placement.screen_placement.area;
  double base = std::min(screen.width, screen.height) * std::clamp(placement.size_ratio, 0.05, 1.0) * 0.5;
  if (zoomed) base *= std::clamp(placement.zoomed_scale, 0.1, 2.0);
  const double a = placement.aspect_ratio;
  const double w = a >= 1 ? base * a : base;
  const double h = a >= 1 ? base : base / a;
  const double pad = std::max(placement.padding_ratio, 0.0) * base * 0.4;
  const double lo_x = std::max(zoomed_screen.x, area.x);
  const double lo_y = std::max(zoomed_screen.y, area.y);
  const double hi_x = std::min(zoomed_screen.x + zoomed_screen.width, area.x + area.width);
  const double hi_y = std::min(zoomed_screen.y + zoomed_screen.height, area.y + area.height);
  const double x = lo_x + pad + std::max(std::max(hi_x - lo_x, 0.0) - 2 * pad - w, 0.0) * placement.position01.x;
  const double y = lo_y + pad + std::max(std::max(hi_y - lo_y, 0.0) - 2 * pad - h, 0.0) * placement.position01.y;
  return Rect{x, y, w, h};
}

Rect camera_spring_rect(CameraSprings& springs, bool& primed, const Rect& target, double step_ms, bool reset) {
  const double goal[4] = {target.x, target.y, target.width, target.height};
  if (primed && !reset) {
    for (std::size_t i = 0; i < 4; ++i) engine::spring_step(springs[i], goal[i], step_ms);
    return {springs[0].position, springs[1].position, springs[2].position, springs[3].position};
  }
  for (std::size_t i = 0; i < 4; ++i) engine::spring_reset(springs[i], goal[i]);
  primed = true;
  return target;
}

bool camera_fills_area(const CameraPlacement& placement) {
  return placement.kind == CameraPlacementKind::Panel &&
         (same_rect(placement.camera_rect, placement.screen_placement.area) ||
          same_rect(placement.camera_rect, placement.screen_placement.canvas));
}

float camera_corner_radius(const CameraPlacement& placement, double ratio, double width, double height) {
  if (camera_fills_area(placement)) return 0;
  const double r = std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0, 0.5);
  return static_cast<float>(r * std::min(width, height));
}

float camera_grain_seed(double source_ms) {
  return static_cast<float>(std::fmod(std::floor(source_ms / 33.333333333333336), 997.0));
}

render::LutTextureRef camera_lut(std::optional<LutCacheEntry>& cache, const std::optional<std::string>& lut,
                                 const fs::path& package_folder, const AssetRoots& roots, const render::Gpu& gpu) {
  if (!lut) return nullptr;
  const std::string name(core::trim_unicode_white_space(*lut));
  if (name.empty()) return nullptr;
  if (cache && cache->name == name) return cache->texture;

  render::LutTextureRef texture;
  std::optional<fs::path> path = package_assets_file(package_folder, name);
  if (!path) path = lut_file_path(roots, name);
  if (!path) {
    log()->warn("camera LUT {} not found", name);
  } else if (auto loaded = render::load_lut_file(*path); !loaded) {
    log()->warn("camera LUT {}: {}", name, loaded.error().display());
  } else if (auto uploaded = render::upload_lut_texture(gpu, *loaded, path->string()); !uploaded) {
    log()->warn("camera LUT {}: {}", name, uploaded.error().text());
  } else {
    texture = std::move(*uploaded);
  }
  cache = LutCacheEntry{name, texture};
  return texture;
}

render::Rect camera_uv(const project::CameraConfig& camera, FaceTracker& tracker, const MediaSource& source,
                       double source_ms, double step_ms, bool reset, double box_aspect) {
  const Rect base = camera.crop01.value_or(Rect{0, 0, 1, 1});
  const double tex_aspect =
      static_cast<double>(source.texture.width()) / std::max<double>(source.texture.height(), 1);
  Rect uv;
  if (camera.enableFaceTracking) {
    if (source.held && source.held->size_bytes() > 0)
      face_tracker_observe(tracker, source.held->pixels(), source.held->width, source.held->height, false,
                           source.held->time_ms, source_ms);
    const double zoom = camera.krFaceTrackingZoom && std::isfinite(*camera.krFaceTrackingZoom) &&
                                *camera.krFaceTrackingZoom > 0
                            ? *camera.krFaceTrackingZoom
                            : 1.0;
    uv = face_tracker_window(tracker, source_ms, step_ms, reset, base, box_aspect, tex_aspect, zoom);
  } else {
    uv = base_crop_window(base, box_aspect, tex_aspect);
  }
  return {uv.x, uv.y, uv.width, uv.height};
}

std::optional<render::Layer::Camera> camera_layer(EditSession& session, const CameraFrame& frame) {
  if (!frame.box || !session.camera) return std::nullopt;
  const Rect& units = *frame.box;
  const render::Rect rect{units.x * frame.k, units.y * frame.k, units.width * frame.k, units.height * frame.k};

  const project::Config& config = session.package.project.config;
  const project::CameraConfig& camera = config.camera;
  render::Layer::Camera layer;
  layer.lut = camera_lut(session.camera_lut_cache, camera.lut, session.package.path, session.asset_roots, session.gpu);
  layer.texture = session.camera->texture;
  layer.uv = camera_uv(camera, session.face_tracker, *session.camera, frame.source_ms, frame.step_ms, frame.reset,
                       rect.w / std::max(rect.h, 0.000001));
  layer.rect = rect;
  layer.radius = camera_corner_radius(frame.placement, config.styles.cameraBorderRadiusRatio01, rect.w, rect.h);
  if (!camera_fills_area(frame.placement)) layer.shadow = frame.shadow;
  const render::CameraGrade grade =
      render::color_grade_uniforms(project::color_grade_or_default(camera), layer.lut ? camera.lutIntensity : 0,
                                   camera.grain, camera.sharpen01, camera_grain_seed(frame.source_ms));
  if (!grade.is_neutral()) layer.grade = grade;
  layer.mirror = camera.mirror;
  return layer;
}

void decode_camera_frame(EditSession& session, double source_ms) {
  if (!session.camera) return;
  MediaSource& camera = *session.camera;
  camera.width_limit = session.preview_width;
  camera.fps = 60 / std::max(session.decode_divisor, 1.0);
  const double at = source_ms + session.sources.camera_offset_ms;
  const std::uint64_t before = camera.failed_attempts;
  auto decoded = source_frame_at(camera, session.gpu, at);
  if (!decoded && camera.failed_attempts != before)
    log()->warn("camera decode failed at {:.0f} ms: {}", at, decoded.error().chain());
}

}  // namespace kr::session
