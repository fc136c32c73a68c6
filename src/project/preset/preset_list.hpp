#pragma once
// The presets folder and what it holds: where it is, the bundles in it, the
// name a preset is shown under, and the path a new bundle takes. Nothing here
// creates, changes or caches anything; any thread may call it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/preset/preset.hpp"

namespace kr::project {

// "$HOME/Documents/Kestrova Presets", or none when HOME is not set. The folder
// need not exist.
std::optional<std::filesystem::path> presets_dir();

// True when the last component of `path` names a bundle: its text after the
// last "." (a "." at the start does not count) is exactly "kestrovapreset" or
// "ruzadevoridipreset", byte for byte.
bool is_preset_bundle_name(const std::filesystem::path& path);

// Every bundle directly inside `folder` that loads, sorted stably by the
// display name lower-cased with Unicode's full mapping (ICU's root locale,
// whatever the user's locale), compared as UTF-8 bytes; equal keys keep the
// folder's listing order. A folder that cannot be listed gives an empty list;
// entries that cannot be asked, are no bundles or fail to load are left out
// silently. Reads every bundle's meta.json on every call.
std::vector<Preset> list_presets(const std::filesystem::path& folder);

// The name a preset is shown under: its stored name (the empty one included);
// else its folder's name up to the last "." (the whole name when it has no
// "." or only a leading one), ill-formed UTF-8 replaced by U+FFFD; the empty
// text when the path has no last name ("..", a root).
std::string preset_name_from_path(const Preset& preset);

// `folder` / (sanitize_file_name(name) + ".kestrovapreset"). An empty
// sanitized name is not refused here.
std::filesystem::path preset_path(const std::filesystem::path& folder, std::string_view name);

// True when a preset of `folder` is shown under sanitize_file_name(name), or
// its folder stem is that name, ignoring the case of A to Z only.
bool preset_name_taken(const std::filesystem::path& folder, std::string_view name);

// The bytes after the last "." of the path's last name (a "." at the start
// does not count); none when there is no such "." or no last name.
std::optional<std::string> bundle_extension(const std::filesystem::path& path);

// The folder stem rule of preset_name_from_path for any path; none when the
// path has no last name.
std::optional<std::string> bundle_stem(const std::filesystem::path& path);

}  // namespace kr::project
