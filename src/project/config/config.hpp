#pragma once
// The structured editing configuration of a project: twelve sections, each
// always present, and the keys of the stored object that are none of them.
// Stored under `config` in a project document and under `projectConfig` in a
// preset's meta file.

#include <string>

#include "project/config/animations.hpp"
#include "project/config/audio.hpp"
#include "project/config/camera.hpp"
#include "project/config/captions.hpp"
#include "project/config/crop.hpp"
#include "project/config/cursor.hpp"
#include "project/config/layout.hpp"
#include "project/config/output.hpp"
#include "project/config/styles.hpp"
#include "project/config/zooms.hpp"
#include "project/record.hpp"

namespace kr::project {

// A plain value: copying it copies every section and every extra-keys map.
struct Config {
  CropConfig crop;
  CursorConfig cursor;
  CaptionsConfig captions;
  AudioConfig audio;
  CameraConfig camera;
  AnimationsConfig animations;
  ProcessingConfig processing;
  ZoomsConfig zooms;
  LayoutConfig defaultLayout;
  DeviceConfig device;
  OutputConfig output;
  StylesConfig styles;
  JsonMap extra;  // never holds a section key when filled by reading
};

// Reads a configuration object. Each section key must hold an object
// ("invalid type: ..., expected struct CursorConfig" otherwise, null
// included); a section's own error passes through unchanged; after the last
// member the first missing section in the order above is named ("missing field
// `crop`" for an empty object). Other keys are kept, values untouched. No
// section is ever filled in from a default.
ReadResult<Config> deserialize_config(Json value);
// The twelve sections in the order above (never null, never left out), then
// the extra keys. Numbers are floats; a non-finite one is written as null.
Json serialize_config(const Config& config);

// The configuration of a new project. Every call returns a fresh record.
Config default_config();
// An independent copy, equal member by member, extra keys in their order.
Config clone_config(const Config& config);

// The `source` of a stored voice-over take that has none.
std::string default_voice_over_source();

template <>
struct JsonCodec<Config> : CodecOf<deserialize_config, serialize_config> {};

}  // namespace kr::project
