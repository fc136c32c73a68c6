#pragma once
// The face-following camera crop: instead of the whole camera picture, a
// window that follows the speaker's face, moving and resizing smoothly.
//
// Each edit session keeps one `FaceTracker`. For every frame it builds with
// face tracking on, it first offers the camera frame it holds to
// `face_tracker_observe` (which runs the detector at most once per 200 ms of
// camera time), then takes the crop window from `face_tracker_window`. With
// face tracking off it crops to `base_crop_window` without a tracker.
//
// All windows are fractions of the camera picture from its top-left corner,
// the space of the camera configuration's `crop01`.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/result.hpp"
#include "engine/springs.hpp"
#include "project/config/values.hpp"
#include "vision/face_detector.hpp"

namespace kr::session {

// The last face found, with the source time of the frame it was found on.
struct TrackedFace {
  vision::Face face;
  double face_source_ms = 0;
};

// The face follower of one edit session. Used only by the thread that builds
// that session's frames; it holds no lock.
struct FaceTracker {
  // Presentation time of the camera frame on which detection last ran.
  std::optional<double> last_detect_pts;
  std::optional<TrackedFace> face;
  // The target window chosen by the previous `face_tracker_window`.
  std::optional<project::Rect> last_target;
  // Absent when the detector could not be built: the window then stays on
  // the base window.
  std::optional<vision::FaceDetector> detector;
  // The window's x, y, width and height.
  std::array<engine::SpringState, 4> springs;
  // False until the springs have been put on a first target.
  bool springs_ready = false;
};

// A tracker with the program's face detector. When the detector cannot be
// built it logs the warning "face detector unavailable: " with the reason
// (target kr_session::face) and keeps none. Never fails.
FaceTracker face_tracker_new();
// A tracker with the given detector, or none (with that warning) for an error.
FaceTracker face_tracker_with(Result<vision::FaceDetector> detector);

// Offers a camera frame: `width` × `height` pixels of 4 bytes in rows of
// exactly width × 4 bytes (`bgra` tells the byte order, the fourth byte is
// ignored), presented at `pts_ms`, for the output frame at source time
// `source_ms`. Detection runs when it has never run or the frame is at least
// 200 ms of camera time (either way) from the last detection; the wait starts
// again even when the frame is unusable or shows no face. A face found
// replaces the stored one; no face keeps it.
void face_tracker_observe(FaceTracker& tracker, std::span<const std::uint8_t> pixels, std::uint32_t width,
                          std::uint32_t height, bool bgra, double pts_ms, double source_ms);

// `crop01` trimmed to the destination's shape: the largest centred part of it
// whose aspect in pixels is `dst_aspect`, given the camera picture's aspect
// `tex_aspect` (both width over height). The crop itself when either aspect
// is not positive.
project::Rect base_crop_window(const project::Rect& crop01, double dst_aspect, double tex_aspect);

// The crop window for the frame at source time `t`, with the springs advanced
// by `dt` ms (or put straight on the target when `reset` is set or on the
// first call). A face found within 2500 ms of `t` is framed at 40 % of the
// window's height at `zoom` 1 (a larger zoom frames it tighter; a zoom of 0
// or below counts as 0.05), across the middle and 46 % down, inside `crop01`
// and never lower than 30 % of it; small moves of the face keep the previous
// target. Without such a face the target is the base window. The result lies
// inside `crop01`.
project::Rect face_tracker_window(FaceTracker& tracker, double t, double dt, bool reset, const project::Rect& crop01,
                                  double dst_aspect, double tex_aspect, double zoom);

}  // namespace kr::session
