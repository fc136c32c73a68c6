#include "project/config/layout.hpp"

namespace kr::project {

template <>
struct RecordSchema<CameraOverlayLayout> {
  using R = CameraOverlayLayout;
  static constexpr std::string_view name = "CameraOverlayLayout";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("overlayCameraPosition01", &R::overlayCameraPosition01),
      field("overlayCameraSizeRatio01", &R::overlayCameraSizeRatio01),
      field("overlayCameraPaddingRatio01", &R::overlayCameraPaddingRatio01),
      field("overlayCameraAspectRatio", &R::overlayCameraAspectRatio),
      field("overlayZoomedCameraScale", &R::overlayZoomedCameraScale),
  };
};

template <>
struct RecordSchema<SplitScreenLayout> {
  using R = SplitScreenLayout;
  static constexpr std::string_view name = "SplitScreenLayout";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("splitDirection", &R::splitDirection),
      field("splitFlip", &R::splitFlip),
      field("splitScreenRatio01", &R::splitScreenRatio01, Absent::WriteNull),
      field("enablePadding", &R::enablePadding),
  };
};

template <>
struct RecordSchema<CutoutCameraLayout> {
  using R = CutoutCameraLayout;
  static constexpr std::string_view name = "CutoutCameraLayout";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("cutoutCameraPositionX01", &R::cutoutCameraPositionX01),
      field("cutoutCameraSizeRatio01", &R::cutoutCameraSizeRatio01),
      field("cutoutCameraZoomedScale", &R::cutoutCameraZoomedScale),
      field("cutoutCameraAspectRatio", &R::cutoutCameraAspectRatio, Absent::WriteNull),
  };
};

template <>
struct RecordSchema<LayoutConfig> {
  using R = LayoutConfig;
  static constexpr std::string_view name = "LayoutConfig";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("type", &R::type),
      field("cameraOverlay", &R::cameraOverlay),
      field("splitScreen", &R::splitScreen),
      field("cutoutCamera", &R::cutoutCamera),
  };
};

LayoutConfig default_layout_config() {
  LayoutConfig layout;
  layout.type = "camera-overlay";
  auto& overlay = layout.cameraOverlay;
  overlay.overlayCameraPosition01 = {1, 1};
  overlay.overlayCameraSizeRatio01 = 0.5;
  overlay.overlayCameraPaddingRatio01 = 0.5;
  overlay.overlayCameraAspectRatio = 1;
  overlay.overlayZoomedCameraScale = 0.8;
  auto& split = layout.splitScreen;
  split.splitDirection = "auto";
  split.splitFlip = false;
  split.enablePadding = false;
  auto& cutout = layout.cutoutCamera;
  cutout.cutoutCameraPositionX01 = 1;
  cutout.cutoutCameraSizeRatio01 = 0.5;
  cutout.cutoutCameraZoomedScale = 0.8;
  return layout;
}

ReadResult<LayoutConfig> deserialize_layout_config(Json value) {
  return read_record<LayoutConfig>(std::move(value));
}

Json serialize_layout_config(const LayoutConfig& layout) { return write_record(layout); }

ReadResult<CameraOverlayLayout> deserialize_camera_overlay_layout(Json value) {
  return read_record<CameraOverlayLayout>(std::move(value));
}

ReadResult<SplitScreenLayout> deserialize_split_screen_layout(Json value) {
  return read_record<SplitScreenLayout>(std::move(value));
}

ReadResult<CutoutCameraLayout> deserialize_cutout_camera_layout(Json value) {
  return read_record<CutoutCameraLayout>(std::move(value));
}

Json serialize_camera_overlay_layout(const CameraOverlayLayout& section) {
  return write_record(section);
}

Json serialize_split_screen_layout(const SplitScreenLayout& section) {
  return write_record(section);
}

Json serialize_cutout_camera_layout(const CutoutCameraLayout& section) {
  return write_record(section);
}

}  // namespace kr::project
