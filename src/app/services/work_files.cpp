#include "app/services/work_files.hpp"

#include <algorithm>
#include <string>
#include <system_error>

#include "core/jobs.hpp"
#include "core/log.hpp"
#include "core/posix_file.hpp"
#include "core/project_error.hpp"
#include "core/work_file_hold.hpp"
#include "media/chapters_metadata.hpp"
#include "media/reader.hpp"
#include "media/writer.hpp"
#include "platform/paths.hpp"
#include "project/package/import.hpp"
#include "project/package/package_files.hpp"
#include "project/package/save_package.hpp"
#include "update/update_download.hpp"
#include "app/services/prefs.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::work_files"); }

enum class Owner { Anyone, ThisUser };

// Removes every entry of `folder` whose name `ours` picks (and that, with
// Owner::ThisUser, belongs to this user) unless a running process holds it.
template <class Ours>
std::size_t sweep_folder(const std::optional<fs::path>& folder, Owner owner, Ours ours) {
  if (!folder) return 0;
  std::size_t removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    if (!ours(path.filename().native())) continue;
    const auto status = core::link_status(path);
    if (!status) continue;
    if (owner == Owner::ThisUser && status->owner != core::this_user()) continue;
    std::error_code remove_error;
    if (!core::remove_unheld_work_file(path, remove_error)) {
      if (remove_error)
        log()->warn("could not remove the work file {}: {}", core::path_display(path), remove_error.message());
      continue;
    }
    log()->info("removed the work file {}, which no running job held", core::path_display(path));
    ++removed;
  }
  return removed;
}

// Removes the temporary files of saves cut short in the package `package`
// that no running save holds.
std::size_t sweep_package(const fs::path& package) {
  std::size_t removed = 0;
  for (const fs::path& path : project::package_leftover_temporaries(package)) {
    std::error_code error;
    if (!core::remove_unheld_work_file(path, error)) {
      if (error) log()->warn("could not remove the temporary file {}: {}", core::path_display(path), error.message());
      continue;
    }
    log()->info("removed the temporary file {}, which no running save held", core::path_display(path));
    ++removed;
  }
  return removed;
}

// The packages to sweep: the real folders named "*.kestrova" in the projects
// folder (links are not followed) and `others`, each once.
std::vector<fs::path> packages_to_sweep(const std::optional<fs::path>& projects, const std::vector<fs::path>& others) {
  std::vector<fs::path> packages;
  std::error_code error;
  if (projects) {
    for (fs::directory_iterator it(*projects, error), end; !error && it != end; it.increment(error)) {
      std::error_code type_error;
      if (it->path().extension() == ".kestrova" && it->symlink_status(type_error).type() == fs::file_type::directory)
        packages.push_back(it->path());
    }
  }
  for (const fs::path& package : others) {
    if (std::find(packages.begin(), packages.end(), package) == packages.end() && project::is_project_package(package))
      packages.push_back(package);
  }
  return packages;
}

}  // namespace

WorkFileFolders work_file_folders() {
  WorkFileFolders folders;
  folders.projects = platform::user_folders().projects;
  std::error_code error;
  if (fs::path temporary = fs::temp_directory_path(error); !error) folders.temporary = std::move(temporary);
  folders.update = update::update_work_folder();
  folders.packages = load_prefs().recent;
  return folders;
}

std::size_t sweep_work_files(const WorkFileFolders& folders) {
  std::size_t removed = sweep_folder(folders.projects, Owner::Anyone, [](std::string_view name) {
    return project::is_import_staging_name(name) || media::is_partial_output_name(name);
  });
  removed += sweep_folder(folders.temporary, Owner::ThisUser, [](std::string_view name) {
    return media::is_chapter_folder_name(name) || media::is_scratch_folder_name(name) ||
           platform::is_stand_in_folder_name(name, "audio") || platform::is_stand_in_folder_name(name, "assets");
  });
  removed += sweep_folder(folders.update, Owner::Anyone,
                          [](std::string_view name) { return name.ends_with(update::kPartialDownloadSuffix); });
  for (const fs::path& package : packages_to_sweep(folders.projects, folders.packages)) removed += sweep_package(package);
  return removed;
}

void spawn_work_file_sweep() {
  core::spawn_named("work-file-sweep", [] { sweep_work_files(work_file_folders()); }).detach();
}

}  // namespace kr::app
