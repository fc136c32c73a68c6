#include "session/face_tracker.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "core/log.hpp"

namespace kr::session {

namespace {

// Detection runs at most once per this much camera time.
constexpr double kDetectInterval = 199.999999;
// A face counts for this long, either way, from the frame it was found on.
constexpr double kFreshFor = 2500;
// At zoom 1 the face fills this share of the window's height.
constexpr double kFaceShare = 0.4;
constexpr double kMinZoom = 0.05;
// The window is never lower than this share of the crop.
constexpr double kMinHeightShare = 0.3;
// The face's centre sits this far down the window.
constexpr double kFaceCentreDown = 0.46;
// Moves smaller than these keep the previous target.
constexpr double kDeadZoneMove = 0.08;
constexpr double kDeadZoneResize = 0.15;
constexpr double kTiny = 0.000000001;
constexpr double kMinSide = 0.000001;

const project::Spring kWindowSpring{90, 23, 1.5, true, 0.0002};

const std::shared_ptr<spdlog::logger>& face_log() {
  static const std::shared_ptr<spdlog::logger> log = core::logger("kr_session::face");
  return log;
}

std::string describe(const project::Rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
         std::to_string(r.height) + ")";
}

std::string describe(const std::optional<vision::Face>& face) {
  if (!face) return "none";
  return describe(project::Rect{face->x, face->y, face->width, face->height}) + " score " + std::to_string(face->score);
}

// std::clamp without its precondition: a range with lo above hi gives lo.
double clamp_to(double value, double lo, double hi) { return std::max(lo, std::min(value, hi)); }

std::array<engine::SpringState, 4> window_springs() {
  std::array<engine::SpringState, 4> springs;
  const double start[4] = {0, 0, 1, 1};
  for (std::size_t i = 0; i < springs.size(); ++i) {
    springs[i] = engine::spring_state(kWindowSpring);
    engine::spring_reset(springs[i], start[i]);
  }
  return springs;
}

// The window that frames `face` inside `crop`; `shape` is the width in
// fractions of a window one unit high.
project::Rect wanted_window(const vision::Face& face, const project::Rect& crop, double shape, double zoom) {
  double h = face.height / kFaceShare / std::max(zoom, kMinZoom);
  h = clamp_to(h, std::min(kMinHeightShare * crop.height, crop.height), crop.height);
  const double w = std::min(h * shape, crop.width);
  if (h * shape > crop.width) h = std::min(crop.width / std::max(shape, kTiny), crop.height);
  const double cx = face.x + face.width / 2;
  const double cy = face.y + face.height / 2;
  const double x = clamp_to(cx - 0.5 * w, crop.x, crop.x + crop.width - w);
  const double y = clamp_to(cy - kFaceCentreDown * h, crop.y, crop.y + crop.height - h);
  return {x, y, w, h};
}

// Whether `wanted` is close enough to `last` to keep `last`.
bool within_dead_zone(const project::Rect& wanted, const project::Rect& last) {
  const double dx = std::abs((wanted.x + wanted.width / 2) - (last.x + last.width / 2));
  const double dy = std::abs((wanted.y + wanted.height / 2) - (last.y + last.height / 2));
  return dx < kDeadZoneMove * last.width && dy < kDeadZoneMove * last.height &&
         std::abs(wanted.height / std::max(last.height, kTiny) - 1) < kDeadZoneResize;
}

}  // namespace

FaceTracker face_tracker_with(Result<vision::FaceDetector> detector) {
  FaceTracker tracker;
  tracker.springs = window_springs();
  if (detector)
    tracker.detector = std::move(*detector);
  else
    face_log()->warn("face detector unavailable: {}", detector.error().text());
  return tracker;
}

FaceTracker face_tracker_new() { return face_tracker_with(vision::FaceDetector::create()); }

void face_tracker_observe(FaceTracker& tracker, std::span<const std::uint8_t> pixels, std::uint32_t width,
                          std::uint32_t height, bool bgra, double pts_ms, double source_ms) {
  if (!tracker.detector) return;
  if (tracker.last_detect_pts && std::abs(pts_ms - *tracker.last_detect_pts) < kDetectInterval) return;
  tracker.last_detect_pts = pts_ms;
  const std::optional<vision::Face> found = vision::detect_face(*tracker.detector, pixels, width, height, bgra);
  if (face_log()->should_log(spdlog::level::debug))
    face_log()->debug("face detection pts_ms={} source_ms={} width={} height={} bgra={} found={}", pts_ms, source_ms,
                      width, height, bgra, describe(found));
  if (found) tracker.face = TrackedFace{*found, source_ms};
}

project::Rect base_crop_window(const project::Rect& crop, double dst_aspect, double tex_aspect) {
  const double ca = tex_aspect * crop.width / std::max(crop.height, kTiny);
  if (!(dst_aspect > 0) || !(ca > 0)) return crop;
  if (ca > dst_aspect) {
    const double w = crop.width * dst_aspect / ca;
    return {crop.x + (crop.width - w) / 2, crop.y, w, crop.height};
  }
  const double h = crop.height * ca / dst_aspect;
  return {crop.x, crop.y + (crop.height - h) / 2, crop.width, h};
}

project::Rect face_tracker_window(FaceTracker& tracker, double t, double dt, bool reset, const project::Rect& crop,
                                  double dst_aspect, double tex_aspect, double zoom) {
  const double shape = tex_aspect > 0 ? dst_aspect / tex_aspect : 1;
  std::optional<vision::Face> fresh;
  if (tracker.face && std::abs(t - tracker.face->face_source_ms) <= kFreshFor) fresh = tracker.face->face;

  project::Rect wanted;
  project::Rect target;
  if (fresh) {
    wanted = wanted_window(*fresh, crop, shape, zoom);
    target = tracker.last_target && within_dead_zone(wanted, *tracker.last_target) ? *tracker.last_target : wanted;
  } else {
    wanted = target = base_crop_window(crop, dst_aspect, tex_aspect);
  }
  tracker.last_target = target;
  if (face_log()->should_log(spdlog::level::trace))
    face_log()->trace("face window fresh={} wanted={} target={} crop01={} dst_aspect={} tex_aspect={}", describe(fresh),
                      describe(wanted), describe(target), describe(crop), dst_aspect, tex_aspect);

  const double goal[4] = {target.x, target.y, target.width, target.height};
  const bool snap = reset || !tracker.springs_ready;
  double at[4];
  for (std::size_t i = 0; i < 4; ++i) {
    if (snap) {
      engine::spring_reset(tracker.springs[i], goal[i]);
      at[i] = goal[i];
    } else {
      at[i] = engine::spring_step(tracker.springs[i], goal[i], dt);
    }
  }
  tracker.springs_ready = true;

  const double width = std::min(crop.width, std::max(at[2], kMinSide));
  const double height = std::min(crop.height, std::max(at[3], kMinSide));
  return {clamp_to(at[0], crop.x, crop.x + crop.width - width), clamp_to(at[1], crop.y, crop.y + crop.height - height),
          width, height};
}

}  // namespace kr::session
