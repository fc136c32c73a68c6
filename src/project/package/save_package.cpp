#include "project/package/save_package.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "core/instant.hpp"
#include "core/json/envelope.hpp"
#include "core/json/json_reader.hpp"
#include "core/log.hpp"
#include "core/path_locks.hpp"
#include "core/work_file_hold.hpp"
#include "core/utf8.hpp"
#include "project/package_folder.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProjectDates[] = {"createdAt", "updatedAt", "lastSavedAt"};
constexpr std::string_view kMetaDates[] = {"createdAt"};

// The process-wide locks of package folders that a save holds: two saves of
// one folder at once would mix their files (one's project.json with the
// other's data files) and remove each other's data files.
core::PathLocks& save_locks() {
  static auto* locks = new core::PathLocks;
  return *locks;
}

// Why a value cannot be written so that it reads back: the first fault met
// in document order, and the path to it (outermost segment last) in the
// form of the envelope's date paths. Segments are only made for the fault.
struct Unwritable {
  enum class Kind { None, NonFinite, TooDeep, Text, Key } kind = Kind::None;
  double number = 0;
  std::vector<std::string> path;
};

// The deepest container level a file may hold and still read back.
constexpr int kReadableLevels = core::kJsonMaxDepth - 1;

// Looks for a fault in `value`, a value whose containers would stand at
// nesting level `level` of the file.
bool find_unwritable(const Json& value, int level, Unwritable& fault) {
  switch (value.type()) {
    case Json::value_t::number_float:
      fault.number = value.get_ref<const Json::number_float_t&>();
      if (std::isfinite(fault.number)) return false;
      fault.kind = Unwritable::Kind::NonFinite;
      return true;
    case Json::value_t::string:
      if (core::is_valid_utf8(value.get_ref<const Json::string_t&>())) return false;
      fault.kind = Unwritable::Kind::Text;
      return true;
    case Json::value_t::object:
      if (level > kReadableLevels) {
        fault.kind = Unwritable::Kind::TooDeep;
        return true;
      }
      for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
        if (!core::is_valid_utf8(key)) {
          fault.kind = Unwritable::Kind::Key;
          fault.path.push_back(core::utf8_lossy(key));
          return true;
        }
        if (find_unwritable(member, level + 1, fault)) {
          fault.path.push_back(key);
          return true;
        }
      }
      return false;
    case Json::value_t::array: {
      if (level > kReadableLevels) {
        fault.kind = Unwritable::Kind::TooDeep;
        return true;
      }
      const auto& elements = value.get_ref<const Json::array_t&>();
      for (std::size_t i = 0; i < elements.size(); ++i) {
        if (find_unwritable(elements[i], level + 1, fault)) {
          fault.path.push_back(std::to_string(i));
          return true;
        }
      }
      return false;
    }
    default:
      return false;
  }
}

// "the value at config.cursor.size is NaN, which JSON cannot hold", ...
std::string describe_unwritable(const Unwritable& fault) {
  const char* what = fault.kind == Unwritable::Kind::Text ? "the text"
                     : fault.kind == Unwritable::Kind::Key ? "the key"
                                                           : "the value";
  std::string where = what;
  for (auto segment = fault.path.rbegin(); segment != fault.path.rend(); ++segment) {
    where += segment == fault.path.rbegin() ? " at " : ".";
    where += *segment;
  }
  switch (fault.kind) {
    case Unwritable::Kind::NonFinite: {
      const char* name = std::isnan(fault.number) ? "NaN" : fault.number > 0 ? "infinity" : "negative infinity";
      return where + " is " + name + ", which JSON cannot hold";
    }
    case Unwritable::Kind::TooDeep: return where + " nests deeper than " + std::to_string(kReadableLevels) + " levels";
    case Unwritable::Kind::Text:
    case Unwritable::Kind::Key: return where + " is not valid UTF-8";
    case Unwritable::Kind::None: break;
  }
  return where;
}

// The files of the package folder itself that a save writes.
constexpr std::string_view kPackageFiles[] = {kProjectFileName, "project.json.bak", "meta.json",
                                              "recording-markers.json"};

struct DataFile {
  std::string name;
  std::string text;
};

// Every file of a save, encoded before anything is written.
struct EncodedPackage {
  std::string project;
  std::optional<std::string> meta;
  std::optional<std::string> markers;
  std::vector<DataFile> data;
};

bool is_data_file_name(std::string_view name) {
  return core::is_plain_name(name) && !is_temporary_data_name(name);
}

Result<EncodedPackage, core::ProjectError> encode_package(const PackageFiles& package) {
  EncodedPackage out;
  // The records' NaN and infinities stay numbers in the values, to be refused.
  const KeepNonFiniteNumbers keep;
  Json document = serialize_project(package.project);
  document["lastSavedAt"] = core::serialize_instant(core::Instant::now());
  KR_TRY_ASSIGN(out.project, encode_package_document(kProjectFileName, std::move(document), kProjectDates));
  if (!package.meta_unreadable) {
    KR_TRY_ASSIGN(out.meta, encode_package_document("meta.json", serialize_package_meta(package.meta),
                                                    kMetaDates));
  }
  if (!package.markers_unreadable) {
    Json markers(package.markers);
    KR_TRY_ASSIGN(out.markers, encode_package_document("recording-markers.json", std::move(markers), {}));
  }
  for (const auto& [name, value] : package.project.data) {
    if (!is_data_file_name(name)) continue;
    KR_TRY_ASSIGN(std::string text, encode_package_document("data/" + name, value, {}));
    out.data.push_back({name, std::move(text)});
  }
  return out;
}

std::shared_ptr<spdlog::logger> log() { return core::logger("kr_project::package"); }

// Copies the bytes of project.json to project.json.bak through a temporary
// file, so the backup too is either the old copy or the new one. Any failure
// is reported with the backup's path.
Result<void, core::ProjectError> write_backup(const fs::path& backup, const std::string& bytes, unsigned mode) {
  auto written = core::atomic_write(backup, bytes, mode);
  if (!written) return fail(core::ProjectError::io(backup, written.error().text()));
  return {};
}

// The keys of `data` in the project.json text `bytes` (the entries the save
// that wrote it wrote as files); none when the text does not read.
std::set<std::string> data_names_in(std::string_view bytes) {
  std::set<std::string> names;
  core::JsonReader reader(bytes);
  // Steps into the object member `wanted` of an object; false when there is none.
  auto enter_member = [&reader](std::string_view wanted) {
    if (!reader.begin_object()) return false;
    while (true) {
      auto key = reader.next_key();
      if (!key || !*key) return false;
      if (**key == wanted) return true;
      if (!reader.skip_value()) return false;
    }
  };
  if (!enter_member("json") || !enter_member("data") || !reader.begin_object()) return names;
  while (true) {
    auto key = reader.next_key();
    if (!key || !*key) return names;
    names.emplace(**key);
    if (!reader.skip_value()) return names;
  }
}

// Removes `path` (a link itself, never what it leads to) unless it is a
// folder; a failure is only logged.
void remove_entry(const fs::path& path, std::string_view what) {
  std::error_code error;
  const fs::file_type type = fs::symlink_status(path, error).type();
  if (error || type == fs::file_type::not_found || type == fs::file_type::directory) return;
  fs::remove(path, error);
  if (error) log()->warn("Could not remove the {} {}: {}", what, core::path_display(path), error.message());
}

// Removes the data files of entries that have left the map: files read as
// entries, or written as entries by the save before (`previous`). Everything
// else stays.
void remove_stale_data_files(const fs::path& data_folder, const PackageFiles& package,
                             const std::set<std::string>& previous) {
  std::unordered_set<std::string_view> current;
  current.reserve(package.project.data.size());
  for (const auto& [name, value] : package.project.data) current.insert(name);
  auto remove_if_gone = [&](const std::string& name) {
    if (is_data_file_name(name) && !current.contains(name)) remove_entry(data_folder / name, "data file");
  };
  for (const std::string& name : package.data_files) remove_if_gone(name);
  for (const std::string& name : previous) {
    if (!package.data_files.contains(name)) remove_if_gone(name);
  }
}

// Removes the temporary files that an earlier save left when it was cut
// short and that no running save holds (links and pipes among them are
// removed as entries, never opened).
void remove_leftover_temporaries(const fs::path& folder) {
  for (const fs::path& path : package_leftover_temporaries(folder)) {
    std::error_code error;
    if (!core::remove_unheld_work_file(path, error) && error)
      log()->warn("Could not remove the left-over temporary file {}: {}", core::path_display(path), error.message());
  }
}

// The package's `data` folder, made when it is missing; anything else in
// its place (a link to a folder elsewhere included) ends the save.
Result<void, core::ProjectError> check_data_folder(const fs::path& data_folder) {
  std::error_code error;
  const fs::file_type type = fs::symlink_status(data_folder, error).type();
  if (type == fs::file_type::symlink)
    return fail(core::ProjectError::io(data_folder, make_error_code(core::FileError::SymbolicLink)));
  if (!error && type != fs::file_type::not_found && type != fs::file_type::directory)
    return fail(core::ProjectError::io(data_folder, std::make_error_code(std::errc::not_a_directory)));
  return {};
}

}  // namespace

Result<void, core::ProjectError> check_package_document(std::string_view file_label, const Json& document) {
  // The document sits inside the envelope object, one level down.
  Unwritable fault;
  if (find_unwritable(document, 2, fault)) {
    return fail(core::ProjectError::super_json("cannot write " + std::string(file_label) + ": " +
                                               describe_unwritable(fault)));
  }
  return {};
}

Result<std::string, core::ProjectError> encode_package_document(
    std::string_view file_label, Json document, std::span<const std::string_view> date_paths) {
  KR_TRY(check_package_document(file_label, document));
  auto text = core::encode_document_file(std::move(document), date_paths);
  if (!text) return fail(core::ProjectError::super_json(text.error().display()));
  return std::move(*text);
}

Result<SavedProjectFile, core::ProjectError> save_package(const PackageFiles& package) {
  const core::PathLocks::Hold lock(save_locks(), package.path);
  KR_TRY_ASSIGN(const EncodedPackage files, encode_package(package));

  const fs::path& folder = package.path;
  const fs::path project = folder / kProjectFileName;
  const fs::path data_folder = folder / "data";
  // A package deleted or moved while it was open stays gone.
  KR_TRY(check_package_folder_io(folder));
  KR_TRY(check_data_folder(data_folder));
  const unsigned mode = package_file_mode(folder);

  std::set<std::string> previous_data;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(project, error);
  if (!error && status.type() != fs::file_type::not_found) {
    const fs::path backup = folder / "project.json.bak";
    auto bytes = core::read_file_below(folder, kProjectFileName, core::kJsonFileLimit);
    if (!bytes) return fail(core::ProjectError::io(backup, bytes.error().text()));
    KR_TRY(write_backup(backup, *bytes, mode));
    previous_data = data_names_in(*bytes);
  }

  KR_TRY(package_subfolder_io(folder, "data"));
  for (const DataFile& file : files.data) KR_TRY(core::atomic_write(data_folder / file.name, file.text, mode));

  KR_TRY_ASSIGN(const std::filesystem::file_time_type written, core::atomic_write_timed(project, files.project, mode));
  remove_stale_data_files(data_folder, package, previous_data);

  if (files.meta) KR_TRY(core::atomic_write(folder / "meta.json", *files.meta, mode));
  if (files.markers) KR_TRY(core::atomic_write(folder / "recording-markers.json", *files.markers, mode));
  remove_leftover_temporaries(folder);
  return SavedProjectFile{files.project.size(), written};
}

std::vector<fs::path> package_leftover_temporaries(const fs::path& folder) {
  std::vector<fs::path> found;
  auto list = [&](const fs::path& where, auto is_temporary) {
    std::error_code error;
    for (fs::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      std::error_code type_error;
      if (!is_temporary(name) || it->symlink_status(type_error).type() == fs::file_type::directory) continue;
      found.push_back(it->path());
    }
  };
  list(folder, [](std::string_view name) {
    return std::any_of(std::begin(kPackageFiles), std::end(kPackageFiles),
                       [&](std::string_view target) { return core::is_atomic_write_temp_name(name, target); });
  });
  list(folder / "data", [](std::string_view name) { return is_temporary_data_name(name); });
  return found;
}

}  // namespace kr::project
