#pragma once
// Preset bundles: a saved editing configuration that any project can take
// over. A bundle is a folder named "<name>.kestrovapreset" (or, from the other
// recorder, "<name>.ruzadevoridipreset") holding `meta.json`, the envelope of
// a PresetMeta, and optionally an `assets` folder of files that applying the
// preset copies into the project package.
//
// A preset carries every setting except the crop: the screen crop and the
// camera crop (`camera.crop01`) are neutral in every preset that is loaded or
// written, and applying a preset keeps the project's own.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/project_error.hpp"
#include "core/result.hpp"
#include "project/config/config.hpp"
#include "project/record.hpp"

namespace kr::project {

// The format version every preset is written with, and the program version
// a new preset names as its writer.
inline constexpr std::string_view kPresetVersion = "4.0.0";
inline constexpr std::string_view kPresetAppVersion = "4.0.4-4926";

// The program that wrote a preset. Read from an object (other keys dropped) or
// from an array holding the one string.
struct AppInfo {
  std::string version;
};

ReadResult<AppInfo> deserialize_app_info(Json value);
Json serialize_app_info(const AppInfo& app);

template <>
struct JsonCodec<AppInfo> : CodecOf<deserialize_app_info, serialize_app_info> {};

// The `json` member of a bundle's `meta.json`.
struct PresetMeta {
  std::string version;
  AppInfo app;
  Config projectConfig;
  std::optional<std::string> name;  // none: the folder's name is shown
  JsonMap extra;                    // other keys, in file order
};

// Reads a preset object (anything but an object fails expecting "struct
// PresetMeta"). `version`, `app` and `projectConfig` are required and a
// missing one is named in this order; `name` may be missing or null; other
// keys are kept. The configuration is read by deserialize_config, its
// errors unchanged. The crops are taken as stored.
ReadResult<PresetMeta> deserialize_preset_meta(Json value);
// version, app, projectConfig, name (left out when none), then the extras.
Json serialize_preset_meta(const PresetMeta& meta);

// A loaded or saved bundle: its meta document and the bundle folder.
struct Preset {
  PresetMeta meta;
  std::filesystem::path path;  // exactly as the caller gave it
};

// The neutral crop: the whole frame, no other keys.
CropConfig neutral_crop();
// Puts the neutral crop into `config` and takes its camera crop away.
void clear_preset_crops(Config& config);

// The text of a bundle's `meta.json`: the envelope with only `json` (whole
// numbers as integers, two-space indentation, no line break at the end).
// SuperJson with the writer's message when no text can be made.
Result<std::string, core::ProjectError> preset_meta_file_text(const PresetMeta& meta);

// Loads the bundle at `bundle`. Reads `meta.json` in the current form (an
// object with the key `app`) or in the older form (anything else), which is
// rebuilt first:
//   - its `projectConfig` (an empty object when missing) is read as the
//     structured configuration when it is an object with `audio`, else as
//     the flat configuration of a version "3.0.0" project and migrated; a
//     configuration that cannot be read gives default_config();
//   - its `version` string (else "unknown") becomes the app version, the
//     preset's own version is "4.0.0", its `name` is taken over as it is
//     (read as a string or null below), every other key is dropped.
// The crops are then cleared (clear_preset_crops).
// Errors, always naming the path of `meta.json`: Io when the file cannot be
// read (a link, anything but a regular file, more than core::kJsonFileLimit
// bytes) or is not UTF-8; Json with the reader's message (with line and column
// for the envelope) when the text is no envelope or the preset object is not
// as deserialize_preset_meta wants. Nothing is written.
Result<Preset, core::ProjectError> load_preset(const std::filesystem::path& bundle);

// What load_preset does with the text of a meta.json; errors name `file`.
Result<PresetMeta, core::ProjectError> read_preset_meta_file(std::string_view text,
                                                              const std::filesystem::path& file);

}  // namespace kr::project
