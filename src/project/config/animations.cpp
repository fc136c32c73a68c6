#include "project/config/animations.hpp"

namespace kr::project {

template <>
struct RecordSchema<AnimationsConfig> {
  using R = AnimationsConfig;
  static constexpr std::string_view name = "AnimationsConfig";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("mouseMovementSpring", &R::mouseMovementSpring, Absent::WriteNull),
      field("screenMovementSpring", &R::screenMovementSpring),
      field("motionBlurAmount", &R::motionBlurAmount),
  };
};

template <>
struct RecordSchema<ProcessingConfig> {
  using R = ProcessingConfig;
  static constexpr std::string_view name = "ProcessingConfig";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("improveRecordingQuality01", &R::improveRecordingQuality01),
  };
};

ReadResult<AnimationsConfig> deserialize_animations_config(Json value) {
  return read_record<AnimationsConfig>(std::move(value));
}

Json serialize_animations_config(const AnimationsConfig& animations) {
  return write_record(animations);
}

ReadResult<ProcessingConfig> deserialize_processing_config(Json value) {
  return read_record<ProcessingConfig>(std::move(value));
}

Json serialize_processing_config(const ProcessingConfig& processing) {
  return write_record(processing);
}

}  // namespace kr::project
