#pragma once
// The `zooms` and `device` sections of the editing configuration: the options
// of the zoom animation, and the device frame drawn around the recording.

#include <optional>
#include <string>

#include "project/record.hpp"

namespace kr::project {

struct ZoomsConfig {
  bool startAnimationEarly = false;
  std::optional<bool> krZoomOnTyping;  // automatic zooms follow typing unless false
  JsonMap extra;
};

struct DeviceConfig {
  bool enableMockup = false;
  // A device kind and a colour joined by a hyphen ("punch-hole-silver"),
  // stored exactly as read; none for no frame.
  std::optional<std::string> frameKey;
  JsonMap extra;
};

// Reads the object under `zooms`: `startAnimationEarly` is required,
// `krZoomOnTyping` may be missing or null; other keys are kept.
ReadResult<ZoomsConfig> deserialize_zooms_config(Json value);
// `krZoomOnTyping` only when set, then the extras.
Json serialize_zooms_config(const ZoomsConfig& zooms);

// Reads the object under `device`: `enableMockup` is required, `frameKey` may
// be missing or null; other keys are kept.
ReadResult<DeviceConfig> deserialize_device_config(Json value);
// `frameKey` as null when absent, then the extras.
Json serialize_device_config(const DeviceConfig& device);

template <>
struct JsonCodec<ZoomsConfig> : CodecOf<deserialize_zooms_config, serialize_zooms_config> {};
template <>
struct JsonCodec<DeviceConfig> : CodecOf<deserialize_device_config, serialize_device_config> {};

}  // namespace kr::project
