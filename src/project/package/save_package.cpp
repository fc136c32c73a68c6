#include "project/package/save_package.hpp"

#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "core/instant.hpp"
#include "core/json/envelope.hpp"
#include "core/log.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProjectDates[] = {"createdAt", "updatedAt", "lastSavedAt"};
constexpr std::string_view kMetaDates[] = {"createdAt"};

// Holds the process-wide lock of one package folder for its lifetime. The
// fixed temporary names of a save (project.tmp, meta.tmp, ...) would
// interleave two writers of one folder into one corrupt file.
class FolderSaveLock {
 public:
  explicit FolderSaveLock(const fs::path& folder) : key_(lock_key(folder)) {
    {
      std::lock_guard guard(registry_mutex());
      entry_ = &registry()[key_];
      ++entry_->users;
    }
    entry_->mutex.lock();
  }
  ~FolderSaveLock() {
    entry_->mutex.unlock();
    std::lock_guard guard(registry_mutex());
    if (--entry_->users == 0) registry().erase(key_);
  }
  FolderSaveLock(const FolderSaveLock&) = delete;
  FolderSaveLock& operator=(const FolderSaveLock&) = delete;

 private:
  struct Entry {
    std::mutex mutex;
    int users = 0;
  };
  static std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
  }
  // Map nodes stay where they are while other keys come and go.
  static std::map<std::string, Entry>& registry() {
    static std::map<std::string, Entry> entries;
    return entries;
  }
  static std::string lock_key(const fs::path& folder) {
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(folder, error);
    if (error) canonical = fs::absolute(folder, error).lexically_normal();
    return canonical.lexically_normal().string();
  }

  std::string key_;
  Entry* entry_ = nullptr;
};

const char* non_finite_name(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "infinity" : "negative infinity";
}

// Finds the first NaN or infinity inside `value`: the number, and the path
// to it (outermost segment last) in the form of the envelope's date paths.
// Segments are only made for the number found.
bool find_non_finite(const Json& value, std::vector<std::string>& path, double& number) {
  switch (value.type()) {
    case Json::value_t::number_float:
      number = value.get_ref<const Json::number_float_t&>();
      return !std::isfinite(number);
    case Json::value_t::object:
      for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
        if (find_non_finite(member, path, number)) {
          path.push_back(key);
          return true;
        }
      }
      return false;
    case Json::value_t::array: {
      const auto& elements = value.get_ref<const Json::array_t&>();
      for (std::size_t i = 0; i < elements.size(); ++i) {
        if (find_non_finite(elements[i], path, number)) {
          path.push_back(std::to_string(i));
          return true;
        }
      }
      return false;
    }
    default:
      return false;
  }
}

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
  std::set<std::string> data_names;  // every name of the map, written or not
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
  KR_TRY_ASSIGN(out.project, encode_package_document("project.json", std::move(document), kProjectDates));
  if (!package.meta_unreadable) {
    KR_TRY_ASSIGN(out.meta, encode_package_document("meta.json", serialize_package_meta(package.meta),
                                                    kMetaDates));
  }
  if (!package.markers_unreadable) {
    Json markers(package.markers);
    KR_TRY_ASSIGN(out.markers, encode_package_document("recording-markers.json", std::move(markers), {}));
  }
  for (const auto& [name, value] : package.project.data) {
    out.data_names.insert(name);
    if (!is_data_file_name(name)) continue;
    KR_TRY_ASSIGN(std::string text, encode_package_document("data/" + name, value, {}));
    out.data.push_back({name, std::move(text)});
  }
  return out;
}

// Copies project.json to project.json.bak through a temporary file, so the
// backup too is either the old copy or the new one. Any failure is reported
// with the backup's path, and a temporary file it left is removed.
Result<void, core::ProjectError> write_backup(const fs::path& project, const fs::path& backup) {
  auto bytes = core::read_file(project);
  if (!bytes) return fail(core::ProjectError::io(backup, bytes.error()));
  auto written = core::atomic_write(backup, *bytes);
  if (!written) {
    std::error_code ignored;
    fs::remove(core::atomic_write_temp_path(backup), ignored);
    return fail(core::ProjectError::io(backup, written.error().text()));
  }
  return {};
}

void remove_stale_data_files(const fs::path& data_folder, const std::set<std::string>& names) {
  std::error_code error;
  fs::directory_iterator entries(data_folder, error);
  if (error) return;
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return;
    std::error_code type_error;
    if (it->symlink_status(type_error).type() == fs::file_type::directory) continue;
    const std::string name = it->path().filename().string();
    if (names.contains(name) && !is_temporary_data_name(name)) continue;
    std::error_code removal;
    fs::remove(it->path(), removal);
    if (removal) {
      core::logger("kr_project::package")
          ->warn("could not remove the stale data file {}: {}", core::path_display(it->path()),
                 removal.message());
    }
  }
}

}  // namespace

Result<std::string, core::ProjectError> encode_package_document(
    std::string_view file_label, Json document, std::span<const std::string_view> date_paths) {
  std::vector<std::string> path;
  double number = 0;
  if (find_non_finite(document, path, number)) {
    std::string where = "the value";
    for (auto segment = path.rbegin(); segment != path.rend(); ++segment) {
      where += segment == path.rbegin() ? " at " : ".";
      where += *segment;
    }
    return fail(core::ProjectError::super_json("cannot write " + std::string(file_label) + ": " + where +
                                               " is " + non_finite_name(number) + ", which JSON cannot hold"));
  }
  auto text = core::encode_document_file(std::move(document), date_paths);
  if (!text) return fail(core::ProjectError::super_json(text.error().display()));
  return std::move(*text);
}

Result<void, core::ProjectError> save_package(const PackageFiles& package) {
  const FolderSaveLock lock(package.path);
  KR_TRY_ASSIGN(const EncodedPackage files, encode_package(package));

  const fs::path& folder = package.path;
  const fs::path project = folder / "project.json";
  std::error_code error;
  const fs::file_status status = fs::status(project, error);
  if (!error && status.type() != fs::file_type::not_found) {
    KR_TRY(write_backup(project, folder / "project.json.bak"));
  }

  const fs::path data_folder = folder / "data";
  fs::create_directories(data_folder, error);
  if (error) return fail(core::ProjectError::io(data_folder, error));
  for (const DataFile& file : files.data) KR_TRY(core::atomic_write(data_folder / file.name, file.text));

  KR_TRY(core::atomic_write(project, files.project));
  remove_stale_data_files(data_folder, files.data_names);

  if (files.meta) KR_TRY(core::atomic_write(folder / "meta.json", *files.meta));
  if (files.markers) KR_TRY(core::atomic_write(folder / "recording-markers.json", *files.markers));
  return {};
}

}  // namespace kr::project
