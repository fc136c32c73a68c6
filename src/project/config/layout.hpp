#pragma once
// The `defaultLayout` section of the editing configuration: how the screen
// recording and the camera share the frame outside the scene's layout ranges.
// The settings of all three layouts are held at once; `type` picks one.

#include <optional>
#include <string>

#include "project/config/values.hpp"
#include "project/record.hpp"

namespace kr::project {

// The camera as a bubble over the screen.
struct CameraOverlayLayout {
  Point overlayCameraPosition01;
  double overlayCameraSizeRatio01 = 0;
  double overlayCameraPaddingRatio01 = 0;
  double overlayCameraAspectRatio = 0;
  double overlayZoomedCameraScale = 0;
  JsonMap extra;
};

// Screen and camera in two panes.
struct SplitScreenLayout {
  std::string splitDirection;  // "horizontal", "vertical" or "auto"; any text is kept
  bool splitFlip = false;
  std::optional<double> splitScreenRatio01;
  bool enablePadding = false;
  JsonMap extra;
};

// The camera cut out and set into the frame.
struct CutoutCameraLayout {
  double cutoutCameraPositionX01 = 0;
  double cutoutCameraSizeRatio01 = 0;
  double cutoutCameraZoomedScale = 0;
  std::optional<double> cutoutCameraAspectRatio;
  JsonMap extra;
};

struct LayoutConfig {
  // "screen-only", "camera-overlay", "split-screen", "fullscreen-camera" or
  // "cutout-camera"; any text is kept.
  std::string type;
  CameraOverlayLayout cameraOverlay;
  SplitScreenLayout splitScreen;
  CutoutCameraLayout cutoutCamera;
  JsonMap extra;
};

// The default layout of a new configuration: "camera-overlay", with every
// layout's settings at their defaults.
LayoutConfig default_layout_config();

// Reads the object under `defaultLayout`. Every key is required except
// `splitScreenRatio01` and `cutoutCameraAspectRatio` (missing or null:
// absent); each record keeps the keys it does not declare.
ReadResult<LayoutConfig> deserialize_layout_config(Json value);
// Every declared key in order (the two optional ones as null when absent),
// then each record's extras.
Json serialize_layout_config(const LayoutConfig& layout);

// Each section by itself, with the same rules (a layout range overrides one
// section at a time and reads it back on its own).
ReadResult<CameraOverlayLayout> deserialize_camera_overlay_layout(Json value);
ReadResult<SplitScreenLayout> deserialize_split_screen_layout(Json value);
ReadResult<CutoutCameraLayout> deserialize_cutout_camera_layout(Json value);
Json serialize_camera_overlay_layout(const CameraOverlayLayout& section);
Json serialize_split_screen_layout(const SplitScreenLayout& section);
Json serialize_cutout_camera_layout(const CutoutCameraLayout& section);

template <>
struct JsonCodec<CameraOverlayLayout>
    : CodecOf<deserialize_camera_overlay_layout, serialize_camera_overlay_layout> {};
template <>
struct JsonCodec<SplitScreenLayout>
    : CodecOf<deserialize_split_screen_layout, serialize_split_screen_layout> {};
template <>
struct JsonCodec<CutoutCameraLayout>
    : CodecOf<deserialize_cutout_camera_layout, serialize_cutout_camera_layout> {};
template <>
struct JsonCodec<LayoutConfig> : CodecOf<deserialize_layout_config, serialize_layout_config> {};

}  // namespace kr::project
