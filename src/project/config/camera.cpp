#include "project/config/camera.hpp"

namespace kr::project {

template <>
struct RecordSchema<CameraBackground> {
  using R = CameraBackground;
  static constexpr std::string_view name = "CameraBackground";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("blurAmount01", &R::blurAmount01),
      field("edgeFalloff01", &R::edgeFalloff01),
  };
};

template <>
struct RecordSchema<CameraConfig> {
  using R = CameraConfig;
  static constexpr std::string_view name = "CameraConfig";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("hide", &R::hide),
      field("mirror", &R::mirror),
      field("aspectRatio", &R::aspectRatio),
      field("enableFaceTracking", &R::enableFaceTracking),
      field("hideDuringSilenceMs", &R::hideDuringSilenceMs, Absent::WriteNull),
      field("lut", &R::lut, Absent::WriteNull),
      field("lutIntensity", &R::lutIntensity),
      field("grain", &R::grain),
      field("sharpen01", &R::sharpen01),
      field("crop01", &R::crop01, Absent::Omit),
      field("background", &R::background),
      field("krFaceTrackingZoom", &R::krFaceTrackingZoom, Absent::Omit),
      field("krColorGrade", &R::krColorGrade, Absent::Omit),
  };
};

ReadResult<CameraConfig> deserialize_camera_config(Json value) {
  return read_record<CameraConfig>(std::move(value));
}

Json serialize_camera_config(const CameraConfig& camera) { return write_record(camera); }

Json serialize_camera_background(const CameraBackground& background) {
  return write_record(background);
}

ColorGrade color_grade_or_default(const CameraConfig& camera) {
  if (camera.krColorGrade) return *camera.krColorGrade;
  return neutral_color_grade();
}

}  // namespace kr::project
