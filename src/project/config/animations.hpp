#pragma once
// The `animations` and `processing` sections of the editing configuration:
// the springs that move the cursor and the zoomed view, motion blur, and the
// recording's quality improvement.

#include <optional>

#include "project/config/values.hpp"
#include "project/record.hpp"

namespace kr::project {

struct AnimationsConfig {
  std::optional<Spring> mouseMovementSpring;  // none: the raw cursor path
  Spring screenMovementSpring;
  double motionBlurAmount = 0;  // 0 to 1
  JsonMap extra;
};

struct ProcessingConfig {
  double improveRecordingQuality01 = 0;
  JsonMap extra;
};

// Reads the object under `animations`: `screenMovementSpring` (null fails in
// the spring reader) and `motionBlurAmount` are required;
// `mouseMovementSpring` may be missing or null. Other keys are kept.
ReadResult<AnimationsConfig> deserialize_animations_config(Json value);
// `mouseMovementSpring` as null when absent, then the extras.
Json serialize_animations_config(const AnimationsConfig& animations);

// Reads the object under `processing`: `improveRecordingQuality01` is required.
ReadResult<ProcessingConfig> deserialize_processing_config(Json value);
Json serialize_processing_config(const ProcessingConfig& processing);

template <>
struct JsonCodec<AnimationsConfig>
    : CodecOf<deserialize_animations_config, serialize_animations_config> {};
template <>
struct JsonCodec<ProcessingConfig>
    : CodecOf<deserialize_processing_config, serialize_processing_config> {};

}  // namespace kr::project
