#include "project/preset/preset_edit.hpp"

#include <map>
#include <set>
#include <string>
#include <system_error>

#include "core/files.hpp"
#include "core/utf8.hpp"
#include "project/package/file_names.hpp"
#include "project/package/tree_copy.hpp"
#include "project/package_folder.hpp"
#include "project/preset/preset_list.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;

bool entry_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// Writes the record's meta.json into its bundle folder. A failed write is
// reported as Io with `error_path`.
Result<void, core::ProjectError> write_meta_file(const PresetMeta& meta, const fs::path& bundle,
                                                 const fs::path& error_path) {
  KR_TRY_ASSIGN(std::string text, preset_meta_file_text(meta));
  auto written = core::atomic_write(bundle / "meta.json", text);
  if (!written) return fail(core::ProjectError::io(error_path, written.error().text()));
  return {};
}

// The regular files directly inside `folder`, by name, in listing order;
// every other entry (a link, which is never followed, a folder, a special
// file) goes to `skipped` with the reason. Entries that cannot be asked are
// left out.
Result<std::vector<fs::path>, std::error_code> files_in(const fs::path& folder, std::vector<SkippedAsset>& skipped) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return fail(error);
  std::vector<fs::path> files;
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) break;
    std::error_code kind_error;
    const fs::file_type type = entries->symlink_status(kind_error).type();
    if (kind_error) continue;
    if (type == fs::file_type::regular) {
      files.push_back(entries->path());
    } else {
      std::string reason =
          type == fs::file_type::directory ? std::string("a folder") : core::not_a_regular_file(type).message();
      skipped.push_back({core::utf8_lossy(entries->path().filename().string()), std::move(reason)});
    }
  }
  return files;
}

// True when `folder` is a real folder of assets; a link in its place is not
// followed and goes to `skipped` as "assets".
bool is_assets_folder(const fs::path& folder, std::vector<SkippedAsset>& skipped) {
  std::error_code error;
  const fs::file_type type = fs::symlink_status(folder, error).type();
  if (type == fs::file_type::symlink) {
    skipped.push_back({"assets", core::not_a_regular_file(type).message()});
  }
  return !error && type == fs::file_type::directory;
}

// Copies the asset `file` to `destination` (a free name); a failure is noted
// in `skipped` instead.
bool copy_asset(const fs::path& file, const fs::path& destination, std::vector<SkippedAsset>& skipped) {
  auto copied = copy_regular_file(file, destination);
  if (!copied) skipped.push_back({core::utf8_lossy(file.filename().string()), copied.error().display()});
  return copied.has_value();
}

using AssetRenames = std::map<std::string, std::string>;

// The text after the last "/" of a reference (the whole text without one).
std::size_t base_name_start(const std::string& reference) {
  const std::size_t slash = reference.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// Points a reference that finds its file in the package's assets folder by
// its last name (music, look-up tables) at the renamed file.
void follow_by_base_name(std::optional<std::string>& reference, const AssetRenames& renames) {
  if (!reference) return;
  const std::size_t start = base_name_start(*reference);
  auto renamed = renames.find(reference->substr(start));
  if (renamed != renames.end()) *reference = reference->substr(0, start) + renamed->second;
}

// Points the configuration's references to incoming asset files at the names
// they were copied under.
void follow_renamed_assets(Config& config, const AssetRenames& renames) {
  Background& background = config.styles.background;
  // A background image names a file of the assets folder, or a path inside
  // the package when it holds a "/".
  if (background.image && background.image->is_string()) {
    auto& image = *background.image->get_ptr<std::string*>();
    constexpr std::string_view kPrefix = "assets/";
    const bool in_assets = image.starts_with(kPrefix);
    auto renamed = renames.find(in_assets ? image.substr(kPrefix.size()) : image);
    if (renamed != renames.end() && (in_assets || image.find('/') == std::string::npos)) {
      image = (in_assets ? std::string(kPrefix) : std::string()) + renamed->second;
    }
  }
  // A downloaded photo names its file in the assets folder.
  if (background.unsplash && background.unsplash->is_object()) {
    for (auto& [key, value] : *background.unsplash->get_ptr<Json::object_t*>()) {
      if (key != "image" || !value.is_string()) continue;
      auto renamed = renames.find(*value.get_ptr<const std::string*>());
      if (renamed != renames.end()) value = renamed->second;
    }
  }
  follow_by_base_name(config.audio.backgroundAudioFileName, renames);
  follow_by_base_name(config.camera.lut, renames);
}

}  // namespace

Result<SavedPreset, core::ProjectError> save_preset(const fs::path& folder, std::string_view name,
                                                    const Config& config, const fs::path& package) {
  std::string sanitized = sanitize_file_name(name);
  const fs::path bundle = preset_path(folder, sanitized);
  if (sanitized.empty()) return fail(core::ProjectError::io(bundle, std::string(kEmptyPresetName)));
  if (entry_exists(bundle)) return fail(core::ProjectError::io(bundle, std::string(kPresetNameExists)));

  std::vector<SkippedAsset> skipped;
  const fs::path package_assets = package / "assets";
  const bool has_assets = is_assets_folder(package_assets, skipped);

  const fs::path bundle_assets = bundle / "assets";
  std::error_code error;
  fs::create_directories(bundle_assets, error);
  if (error) return fail(core::ProjectError::io(bundle, error));

  Preset preset{PresetMeta{std::string(kPresetVersion), AppInfo{std::string(kPresetAppVersion)},
                           clone_config(config), std::move(sanitized), {}},
                bundle};
  clear_preset_crops(preset.meta.projectConfig);
  KR_TRY(write_meta_file(preset.meta, bundle, bundle));

  if (has_assets) {
    if (auto files = files_in(package_assets, skipped)) {
      for (const fs::path& file : *files) copy_asset(file, bundle_assets / file.filename(), skipped);
    }
  }
  return SavedPreset{std::move(preset), std::move(skipped)};
}

Result<void, core::ProjectError> rename_preset(Preset& preset, std::string_view new_name) {
  std::string sanitized = sanitize_file_name(new_name);
  if (sanitized.empty()) {
    return fail(core::ProjectError::io(preset.path, std::string(kEmptyPresetName)));
  }
  std::string extension = "kestrovapreset";
  if (auto own = bundle_extension(preset.path); own && core::is_valid_utf8(*own)) {
    extension = std::move(*own);
  }
  const fs::path target = preset.path.parent_path() / (sanitized + "." + extension);
  const bool moves = target != preset.path;
  if (moves && entry_exists(target)) {
    return fail(core::ProjectError::io(target, std::string(kPresetNameExists)));
  }

  preset.meta.name = std::move(sanitized);
  KR_TRY(write_meta_file(preset.meta, preset.path, preset.path / "meta.json"));
  if (!moves) return {};
  std::error_code error;
  fs::rename(preset.path, target, error);
  if (error) return fail(core::ProjectError::io(preset.path, error));
  preset.path = target;
  return {};
}

Result<void, core::ProjectError> delete_preset(Preset preset) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(preset.path, error))) {
    return fail(core::ProjectError::io(preset.path, std::make_error_code(std::errc::no_such_file_or_directory)));
  }
  fs::remove_all(preset.path, error);
  if (error) return fail(core::ProjectError::io(preset.path, error));
  return {};
}

Result<std::vector<SkippedAsset>, core::ProjectError> apply_preset(Config& config, const Preset& preset,
                                                                   const fs::path& package) {
  CropConfig crop = std::move(config.crop);
  std::optional<Rect> camera_crop = config.camera.crop01;
  config = clone_config(preset.meta.projectConfig);
  config.crop = std::move(crop);
  config.camera.crop01 = camera_crop;

  std::vector<SkippedAsset> skipped;
  const fs::path source = preset.path / "assets";
  if (!is_assets_folder(source, skipped)) return skipped;
  const fs::path destination = package / "assets";
  std::error_code error;
  if (fs::symlink_status(destination, error).type() == fs::file_type::symlink)
    return fail(core::ProjectError::io(destination, core::make_error_code(core::FileError::SymbolicLink)));
  KR_TRY(package_subfolder_io(package, "assets"));
  auto files = files_in(source, skipped);
  if (!files) return fail(core::ProjectError::io(source, files.error()));

  std::set<std::string> taken;
  for (const fs::path& file : *files) taken.insert(file.filename().string());
  AssetRenames renames;
  for (const fs::path& file : *files) {
    const std::string name = file.filename().string();
    IncomingPlacement placement = place_incoming_file(file, name, destination, taken);
    if (placement.copy && !copy_asset(file, destination / placement.name, skipped)) continue;
    taken.insert(placement.name);
    if (placement.name != name) renames.emplace(name, std::move(placement.name));
  }
  follow_renamed_assets(config, renames);
  return skipped;
}

}  // namespace kr::project
