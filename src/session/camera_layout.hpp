#pragma once
// The camera layout of one frame: which layout is in effect at a source time
// (the project's default layout, or a scene's layout range with its
// overrides), and where that layout puts the camera and the screen.
//
// Both functions are pure and cheap enough to run for every frame.

#include <vector>

#include "project/config/layout.hpp"
#include "project/config/values.hpp"
#include "project/document/items.hpp"
#include "session/screen_layout.hpp"

namespace kr::session {

// The layout in effect at `source_ms` (milliseconds of source time).
//
// The last enabled item of `layouts` with sourceStartMs <= t < sourceEndMs
// gives the type; each of its `cameraOverlay`, `splitScreen` and
// `cutoutCamera` maps, when not empty, is laid over the default's section
// key by key (a key's value is replaced whole; null keeps the default's
// value, except under `splitScreenRatio01` and `cutoutCameraAspectRatio`,
// where it clears it) and the section is read back. A section whose
// overrides do not read back (a value of the wrong type, a point without
// `y`) is the default's, unchanged. Without a matching item (also for a NaN
// time) the default comes back. Values are not clamped here. The result
// carries no top-level extra keys.
project::LayoutConfig camera_layout_params(const project::LayoutConfig& default_layout,
                                           const std::vector<project::Layout>& layouts,
                                           double source_ms);

// How the camera is shown.
enum class CameraPlacementKind {
  ScreenOnly,  // no camera
  Floating,    // over the screen: the camera overlay and the cut-out camera
  Panel,       // in a rectangle of its own: split screen and full-screen camera
};

struct CameraPlacement {
  CameraPlacementKind kind = CameraPlacementKind::ScreenOnly;
  // Floating only: the scene builder sizes and places the camera from these.
  double size_ratio = 0;
  double padding_ratio = 0;
  double aspect_ratio = 1;  // always positive
  double zoomed_scale = 0;
  project::Point position01;  // each coordinate within 0..1
  // Panel only: the camera's rectangle.
  project::Rect camera_rect;
  // The screen layout to draw with: the input one, except for a split
  // screen, which gives the screen its own cell.
  ScreenLayout screen_placement;
  bool screen_visible = true;  // false only for "fullscreen-camera"
};

// Places the camera of `layout` (as camera_layout_params returns it) in a
// frame whose screen sits at `screen`. `camera_aspect` is the camera
// picture's width over its height; anything but a positive finite number
// counts as 1. Works in any unit: lengths come back in the unit of
// `screen`. The type is matched by its exact text; an unknown one is drawn
// as "camera-overlay".
CameraPlacement camera_layout_placement(const project::LayoutConfig& layout,
                                        const ScreenLayout& screen, double camera_aspect);

}  // namespace kr::session
