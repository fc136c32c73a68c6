#pragma once
// The `crop` section of the editing configuration: the part of the recorded
// screen that the video shows.

#include "project/config/values.hpp"
#include "project/record.hpp"

namespace kr::project {

struct CropConfig {
  Rect rect01;  // fractions of the recording's frame; not checked
  JsonMap extra;
};

// Reads the object under `crop`: `rect01` (a Rect in either form) is required,
// other keys are kept.
ReadResult<CropConfig> deserialize_crop_config(Json value);
// `rect01` as an object, then the extras.
Json serialize_crop_config(const CropConfig& crop);

template <>
struct JsonCodec<CropConfig> : CodecOf<deserialize_crop_config, serialize_crop_config> {};

}  // namespace kr::project
