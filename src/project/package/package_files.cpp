#include "project/package/package_files.hpp"

#include <system_error>
#include <utility>

#include "core/files.hpp"
#include "core/json/envelope.hpp"
#include "core/log.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "project/package/project_document.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<spdlog::logger> log() { return core::logger("kr_project::package"); }

// What is at `path`, asked without following a link; not_found also when the
// question fails (a file where a folder of the path should be).
fs::file_type entry_type(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  return error ? fs::file_type::not_found : status.type();
}

// The text of an optional file `relative` below the package folder: its
// bytes when they are readable UTF-8. `present` tells a file that is not
// there from one that is there but unusable; one that is refused (a link, a
// special file, too large) is named in a warning.
struct OptionalText {
  std::optional<std::string> text;
  bool present = false;
};

OptionalText read_optional_text(const fs::path& folder, std::string_view relative) {
  if (entry_type(folder / relative) == fs::file_type::not_found) return {};
  auto bytes = core::read_file_below(folder, relative, core::kJsonFileLimit);
  if (!bytes) {
    log()->warn("Not reading a file of the package: {}", bytes.error().display());
    return {std::nullopt, true};
  }
  if (!core::is_valid_utf8(*bytes)) return {std::nullopt, true};
  return {std::move(*bytes), true};
}

// The `json` part of an optional envelope file; `unreadable` is set when the
// file is there but is not a readable envelope.
std::optional<Json> read_optional_envelope(const fs::path& folder, std::string_view name, bool& unreadable) {
  OptionalText file = read_optional_text(folder, name);
  unreadable = false;
  if (!file.text) {
    unreadable = file.present;
    return std::nullopt;
  }
  auto envelope = core::read_envelope(*file.text);
  if (!envelope) {
    unreadable = true;
    return std::nullopt;
  }
  return std::move(envelope->json);
}

void read_meta(const fs::path& folder, PackageFiles& package) {
  bool unreadable = false;
  std::optional<Json> document = read_optional_envelope(folder, "meta.json", unreadable);
  if (document) {
    if (auto meta = deserialize_package_meta(std::move(*document))) {
      package.meta = std::move(*meta);
      return;
    }
    unreadable = true;
  }
  package.meta = new_package_meta();
  package.meta_unreadable = unreadable;
}

Result<Project, core::ProjectError> read_project(const fs::path& folder, bool& legacy) {
  const fs::path path = folder / kProjectFileName;
  KR_TRY_ASSIGN(const std::string bytes, core::read_file_below(folder, kProjectFileName, core::kJsonFileLimit));
  if (!core::is_valid_utf8(bytes))
    return fail(core::ProjectError::io(path, std::string("stream did not contain valid UTF-8")));
  auto envelope = core::read_envelope(bytes);
  if (!envelope) return fail(core::ProjectError::json(path, std::move(envelope).error()));
  const std::string version = project_version(envelope->json);
  legacy = !(version.size() >= 2 && version.starts_with("4."));
  return deserialize_project(std::move(envelope->json));
}

// True when the package's folder `name` is a real folder; a link in its
// place is refused with a warning (and the folder counts as not there).
bool is_own_folder(const fs::path& folder, std::string_view name, std::string_view without) {
  const fs::path path = folder / name;
  const fs::file_type type = entry_type(path);
  if (type == fs::file_type::symlink) {
    log()->warn("{}: {}; the package is read without {}", core::path_display(path),
                make_error_code(core::FileError::SymbolicLink).message(), without);
  }
  return type == fs::file_type::directory;
}

void read_data_folder(const fs::path& folder, PackageFiles& package) {
  if (!is_own_folder(folder, "data", "its data files")) return;
  std::error_code error;
  fs::directory_iterator entries(folder / "data", error);
  if (error) return;
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return;
    const std::string name = it->path().filename().string();
    if (!core::is_valid_utf8(name)) {
      log()->warn("Not reading the data file {}: its name is not UTF-8", core::path_display(it->path()));
      continue;
    }
    if (is_temporary_data_name(name)) continue;
    std::error_code type_error;
    if (it->symlink_status(type_error).type() == fs::file_type::directory) continue;
    OptionalText file = read_optional_text(folder, "data/" + name);
    if (!file.text) continue;
    auto envelope = core::read_envelope(*file.text);
    if (!envelope) continue;
    // Replaces the value of an entry already named so in place, or appends.
    package.project.data[name] = std::move(envelope->json);
    package.data_files.insert(name);
  }
}

void read_markers(const fs::path& folder, PackageFiles& package) {
  bool unreadable = false;
  std::optional<Json> document = read_optional_envelope(folder, "recording-markers.json", unreadable);
  if (document && document->is_array()) {
    package.markers.reserve(document->size());
    for (Json& marker : *document) package.markers.push_back(std::move(marker));
    return;
  }
  package.markers_unreadable = unreadable || document.has_value();
}

Result<std::optional<RecordingMetadata>, core::ProjectError> read_recording(const fs::path& folder) {
  if (!is_own_folder(folder, "recording", "its recording")) return std::nullopt;
  const fs::path recording = folder / "recording";
  if (entry_type(recording / "metadata.json") == fs::file_type::not_found) return std::nullopt;
  KR_TRY_ASSIGN(RecordingMetadata metadata, load_recording_metadata(recording));
  return std::optional<RecordingMetadata>(std::move(metadata));
}

}  // namespace

bool is_project_package(const fs::path& path) {
  std::error_code error;
  if (!fs::is_directory(fs::status(path, error))) return false;
  return fs::is_regular_file(fs::status(path / kProjectFileName, error));
}

fs::path package_recording_dir(const PackageFiles& package) { return package.path / "recording"; }

bool is_temporary_data_name(std::string_view name) {
  constexpr std::string_view suffix = ".tmp";
  if (name.size() < suffix.size()) return false;
  return core::ascii_iequals(name.substr(name.size() - suffix.size()), suffix);
}

Result<PackageFiles, core::ProjectError> read_package_files(const fs::path& path) {
  if (!is_project_package(path)) return fail(core::ProjectError::not_a_package(path));
  PackageFiles package;
  package.path = path;
  read_meta(path, package);
  KR_TRY_ASSIGN(package.project, read_project(path, package.legacy));
  read_data_folder(path, package);
  read_markers(path, package);
  KR_TRY_ASSIGN(package.recording, read_recording(path));
  return package;
}

}  // namespace kr::project
