#pragma once
// Changing preset bundles: saving a project's configuration as a new bundle,
// renaming and deleting one, and applying one to a project.
//
// Every `meta.json` written here is in the current form (preset_meta_file_text)
// and goes through core::atomic_write, so an interrupted write leaves the old
// file whole instead of a truncated one that would make the preset vanish
// from the list. Nothing rolls back: a step that fails leaves what the steps
// before it did (each function says what).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/project_error.hpp"
#include "core/result.hpp"
#include "project/config/config.hpp"
#include "project/preset/preset.hpp"

namespace kr::project {

// The message of refusing to save or rename onto an existing bundle.
inline constexpr std::string_view kPresetNameExists = "a preset with this name already exists";
// The message of refusing a name that sanitizes to nothing.
inline constexpr std::string_view kEmptyPresetName = "empty preset name";

// An asset file that saving or applying a preset did not copy, for the
// preset dialog to name.
struct SkippedAsset {
  std::string name;    // its name in the assets folder it came from ("assets" for the folder itself)
  std::string reason;  // "a symbolic link, which is not followed here", "a folder", the copy's error, ...
};

// What `save_preset` made, and the assets it did not copy.
struct SavedPreset {
  Preset preset;
  std::vector<SkippedAsset> skipped_assets;
};

// Saves `config` as the preset `name` in `folder` (created with its parents):
// the bundle preset_path(folder, name) with version "4.0.0", app version
// "4.0.4-4926", the sanitized name, no extras, the configuration with its
// crops cleared; then every regular file directly inside `package`/assets
// (when that is a real folder) is copied into the bundle's `assets` folder,
// which is made even when there is nothing to copy. Links are never
// followed (an asset that is one, or an assets folder that is one, could
// lead to any file of the user's); they, sub-folders, special files and
// files that fail to copy are skipped and listed in `skipped_assets`.
// Errors (nothing is overwritten): Io with the bundle path and
// kEmptyPresetName when the name sanitizes to nothing, or kPresetNameExists
// when an entry of that name is already there; Io with the bundle path when
// its folders cannot be made or meta.json cannot be written (the empty
// bundle then stays); SuperJson when no text can be made.
Result<SavedPreset, core::ProjectError> save_preset(const std::filesystem::path& folder,
                                                    std::string_view name, const Config& config,
                                                    const std::filesystem::path& package);

// Gives `preset` the name sanitize_file_name(new_name): rewrites its meta.json
// with that name (in the current form, extras after `name`), then moves the
// bundle to that name with its own extension ("kestrovapreset" when it has
// none) in the same folder, and updates the record.
// Errors: Io with the current path and kEmptyPresetName for a name that
// sanitizes to nothing, Io with the target and kPresetNameExists when a
// different entry holds the target (nothing changed in either case);
// SuperJson, or Io with the path of meta.json, when meta.json cannot be
// written (the record keeps the new name); Io with the current path when the
// move fails (meta.json already holds the new name, the record keeps its
// path).
Result<void, core::ProjectError> rename_preset(Preset& preset, std::string_view new_name);

// Removes the bundle folder with everything in it. Io with the bundle path
// when it is not there or cannot be removed (what is left stays).
Result<void, core::ProjectError> delete_preset(Preset preset);

// Replaces `config` by the preset's configuration, keeping the project's own
// crop and camera crop, then copies each regular file directly inside the
// bundle's `assets` folder (when that is a real folder) into
// `package`/assets (made inside the existing package folder only,
// project/package_folder.hpp). A file of the same name and
// the same content is left as it is; a different one already in the package
// is never replaced: the incoming file goes to the first of "<stem> 2.<ext>",
// "<stem> 3.<ext>", ... that already holds its bytes or is free, and the
// applied configuration's references to it (background image, photo, music
// file, camera look-up table) follow. So undoing the configuration gives
// back exactly what the project showed, and applying a preset twice copies
// nothing the second time. Nothing is read or written through a link: links
// (an asset, the bundle's assets folder), sub-folders, special files and
// files that fail to copy are skipped, and the result lists them.
// Errors (the configuration stays replaced): Io with the package folder,
// "the project folder no longer exists", when it is gone; Io with the
// destination when it cannot be made or is a link, Io with the bundle's
// assets folder when it cannot be listed.
Result<std::vector<SkippedAsset>, core::ProjectError> apply_preset(Config& config, const Preset& preset,
                                                                   const std::filesystem::path& package);

}  // namespace kr::project
