#include "project/document/items.hpp"

#include "core/id.hpp"

namespace kr::project {

template <>
struct RecordSchema<Layout> {
  using R = Layout;
  static constexpr std::string_view name = "Layout";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("id", &R::id),
      field("sourceStartMs", &R::sourceStartMs),
      field("sourceEndMs", &R::sourceEndMs),
      defaulted("version", &R::version, std::uint32_t{2}),
      field("type", &R::type),
      defaulted("isDisabled", &R::isDisabled, false),
      defaulted("cameraOverlay", &R::cameraOverlay, JsonMap{}),
      defaulted("splitScreen", &R::splitScreen, JsonMap{}),
      defaulted("fullscreenCamera", &R::fullscreenCamera, JsonMap{}),
      defaulted("screenOnly", &R::screenOnly, JsonMap{}),
      defaulted("cutoutCamera", &R::cutoutCamera, JsonMap{}),
  };
};

template <>
struct RecordSchema<Mask> {
  using R = Mask;
  static constexpr std::string_view name = "Mask";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("id", &R::id),
      field("sourceStartMs", &R::sourceStartMs),
      field("sourceEndMs", &R::sourceEndMs),
      defaulted("isDisabled", &R::isDisabled, false),
      field("type", &R::type),
      defaulted("bounds", &R::bounds, std::vector<Rect>{}),
      defaulted("blur", &R::blur, 32.0),
      defaulted("highlightMaskOpacity", &R::highlightMaskOpacity, 0.5),
  };
};

template <>
struct RecordSchema<VoiceOver> {
  using R = VoiceOver;
  static constexpr std::string_view name = "VoiceOver";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("id", &R::id),
      field("sourceStartMs", &R::sourceStartMs),
      field("voiceoverDurationMs", &R::voiceoverDurationMs),
      defaulted("isDisabled", &R::isDisabled, false),
      field("fileName", &R::fileName),
      defaulted("timeScale", &R::timeScale, 1.0),
      defaulted("volume", &R::volume, 1.0),
      defaulted("source", &R::source, Json(nullptr)),
      defaulted("attachMode", &R::attachMode, std::string("first-frame")),
      defaulted("hideRecording", &R::hideRecording, true),
      defaulted("krFileOffsetMs", &R::krFileOffsetMs, 0.0, kSkipDefault),
      defaulted("krLayer", &R::krLayer, std::uint32_t{0}, kSkipDefault),
      defaulted("krBoostDb", &R::krBoostDb, 0.0, kSkipDefault),
  };
};

ReadResult<Layout> deserialize_layout(Json value) { return read_record<Layout>(std::move(value)); }
ReadResult<Mask> deserialize_mask(Json value) { return read_record<Mask>(std::move(value)); }
ReadResult<VoiceOver> deserialize_voice_over(Json value) {
  return read_record<VoiceOver>(std::move(value));
}

Json serialize_layout(const Layout& layout) { return write_record(layout); }
Json serialize_mask(const Mask& mask) { return write_record(mask); }
Json serialize_voice_over(const VoiceOver& voice_over) { return write_record(voice_over); }

void serialize_masks(const std::vector<Mask>& masks, Json::object_t& scene) {
  scene["masks"] = JsonCodec<std::vector<Mask>>::write(masks);
}

void serialize_voice_overs(const std::vector<VoiceOver>& voice_overs, Json::object_t& scene) {
  scene["voiceOvers"] = JsonCodec<std::vector<VoiceOver>>::write(voice_overs);
}

Layout new_layout(double start_ms, double end_ms, std::string type) {
  const Json one = Json::number_unsigned_t{1};
  Layout layout;
  layout.id = core::new_id();
  layout.sourceStartMs = start_ms;
  layout.sourceEndMs = end_ms;
  layout.version = 2;
  layout.type = std::move(type);
  layout.isDisabled = false;
  Json position = Json::object();
  position["x"] = one;
  position["y"] = one;
  layout.cameraOverlay.emplace_back("overlayCameraPosition01", std::move(position));
  layout.cutoutCamera.emplace_back("cutoutCameraPositionX01", one);
  return layout;
}

Mask new_mask(double start_ms, double end_ms, std::string type, std::vector<Rect> bounds) {
  Mask mask;
  mask.id = core::new_id();
  mask.sourceStartMs = start_ms;
  mask.sourceEndMs = end_ms;
  mask.isDisabled = false;
  mask.type = std::move(type);
  mask.bounds = std::move(bounds);
  mask.blur = 32;
  mask.highlightMaskOpacity = 0.5;
  return mask;
}

}  // namespace kr::project
