#pragma once
// The camera in a frame: where its bubble, panel or full-screen picture goes
// (moved smoothly by four springs), which part of the camera picture it shows
// (a centred crop or one that follows the face), its look-up table and colour
// grade, and the `Layer::Camera` that draws it.
//
// Geometry is in layout units (the frame 1000 high) until the rectangle is
// turned into pixels with `k`, the frame's height in pixels over 1000.

#include <filesystem>
#include <optional>
#include <string>

#include "project/config/camera.hpp"
#include "render/layer.hpp"
#include "render/lut.hpp"
#include "session/camera_layout.hpp"
#include "session/edit_session.hpp"

namespace kr::session {

// Where the camera wants to be, layout units; none without a camera
// (`ScreenOnly`).
//
// A panel takes its rectangle. A floating camera is a box of base size
// m × clamp(size ratio, 0.05, 1) × 0.5 (m the smaller side of the unzoomed
// screen), times clamp(zoomed scale, 0.1, 2) while `zoomed`, widened
// (aspect >= 1) or heightened by its aspect. It is placed inside what is
// visible of both `zoomed_screen` and the frame area, kept
// max(padding ratio, 0) × base × 0.4 from their edges, its position
// fractions sliding it from one side to the other.
std::optional<project::Rect> camera_target_rect(const CameraPlacement& placement, const project::Rect& zoomed_screen,
                                                bool zoomed);

// Steps the camera springs toward `target` by `step_ms` and returns their
// positions. Unprimed springs, and every frame with `reset`, are put straight
// on the target (and primed).
project::Rect camera_spring_rect(CameraSprings& springs, bool& primed, const project::Rect& target, double step_ms,
                                 bool reset);

// A panel that covers exactly its frame area, or the whole frame: it is
// drawn without rounded corners and without shadow.
bool camera_fills_area(const CameraPlacement& placement);

// The camera's corner radius in pixels for a `width` × `height` pixel box:
// clamp(`ratio`, 0, 0.5) × the smaller side; 0 for a camera that fills its
// area.
float camera_corner_radius(const CameraPlacement& placement, double ratio, double width, double height);

// The grain pattern's seed at source time `source_ms`: it changes 30 times a
// second of recording and repeats after 997 steps.
float camera_grain_seed(double source_ms);

// The camera's look-up table named by `lut`, through `cache`.
//
// The name is the text trimmed of white space; none (and no cache change)
// for an absent or empty name. The same name as the cache's reuses its
// texture, or its remembered failure. Otherwise the file is the package's
// "assets" file named by the part after the name's last "/" when that is a
// regular file, else `lut_file_path`; a missing file logs "camera LUT <name>
// not found", one that does not load or upload logs "camera LUT <name>: "
// and the reason (warnings, target kr_session). The cache then holds the
// name with the texture or with none.
render::LutTextureRef camera_lut(std::optional<LutCacheEntry>& cache, const std::optional<std::string>& lut,
                                 const std::filesystem::path& package_folder, const AssetRoots& roots,
                                 const render::Gpu& gpu);

// The part of the camera picture shown in a box of aspect `box_aspect`
// (width over height): the camera's `crop01` (the whole picture without one)
// cut to the box's shape around its centre or, with face tracking on, the
// tracker's window after it has seen the source's held frame.
render::Rect camera_uv(const project::CameraConfig& camera, FaceTracker& tracker, const MediaSource& source,
                       double source_ms, double step_ms, bool reset, double box_aspect);

// What one frame tells the camera layer.
struct CameraFrame {
  CameraPlacement placement;
  // Where the camera's springs put its box, layout units; none when the
  // camera is not shown.
  std::optional<project::Rect> box;
  double k = 1;
  double source_ms = 0;
  // The output time since the previous frame built, and whether that frame
  // was too far away to continue from: the face tracker follows the
  // pictures it was shown.
  double step_ms = 0;
  bool reset = false;
  std::optional<render::LayerShadow> shadow;  // the screen's
};

// The camera layer of a frame, or none without a box. Uses the session's
// LUT cache, face tracker and the camera source's current texture (the last
// one after a failed decode).
std::optional<render::Layer::Camera> camera_layer(EditSession& session, const CameraFrame& frame);

// Decodes the camera at `source_ms` with the screen's decode size and rate.
// A failure is logged ("camera decode failed at <ms> ms: " and the error's
// chain, warning, target kr_session) only when the source really tried
// again, about once a second, and not for the failure it repeats in between.
// Never fails: the camera keeps its last texture.
void decode_camera_frame(EditSession& session, double source_ms);

}  // namespace kr::session
