#pragma once
// The `camera` section of the editing configuration: how the recorded camera
// is shown (hidden, mirrored, its aspect ratio and crop, face tracking, look-up
// table, grain, sharpening, background treatment and colour grade).

#include <optional>
#include <string>

#include "project/config/color_grade.hpp"
#include "project/config/values.hpp"
#include "project/record.hpp"

namespace kr::project {

struct CameraBackground {
  double blurAmount01 = 0;
  double edgeFalloff01 = 0;
  JsonMap extra;
};

struct CameraConfig {
  bool hide = false;
  bool mirror = false;
  double aspectRatio = 0;  // width / height; a number only ("auto" is refused)
  bool enableFaceTracking = false;
  std::optional<double> hideDuringSilenceMs;
  std::optional<std::string> lut;  // name of a `.cube` table; none: no table
  double lutIntensity = 0;
  double grain = 0;
  double sharpen01 = 0;
  std::optional<Rect> crop01;  // none: the whole frame
  CameraBackground background;
  std::optional<double> krFaceTrackingZoom;
  std::optional<ColorGrade> krColorGrade;  // none: the neutral grade
  JsonMap extra;
};

// Reads the object under `camera`. Required: `hide`, `mirror`, `aspectRatio`,
// `enableFaceTracking`, `lutIntensity`, `grain`, `sharpen01`, `background`
// (with both its numbers); the other five are optional (missing or null:
// absent). Each record keeps the keys it does not declare.
ReadResult<CameraConfig> deserialize_camera_config(Json value);
// Declared keys in order: `hideDuringSilenceMs` and `lut` as null when absent,
// `crop01`, `krFaceTrackingZoom` and `krColorGrade` left out when absent; then
// the extras.
Json serialize_camera_config(const CameraConfig& camera);
Json serialize_camera_background(const CameraBackground& background);

template <>
struct JsonCodec<CameraConfig> : CodecOf<deserialize_camera_config, serialize_camera_config> {};

// The camera's `krColorGrade` (a copy, extras included), or the neutral grade.
ColorGrade color_grade_or_default(const CameraConfig& camera);

}  // namespace kr::project
