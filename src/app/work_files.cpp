#include "app/work_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "core/jobs.hpp"
#include "core/log.hpp"
#include "core/project_error.hpp"
#include "core/work_file_hold.hpp"
#include "media/chapters_metadata.hpp"
#include "media/reader.hpp"
#include "media/writer.hpp"
#include "platform/paths.hpp"
#include "project/package/import.hpp"
#include "update/update_download.hpp"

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
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) continue;
    if (owner == Owner::ThisUser && status.st_uid != ::getuid()) continue;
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

}  // namespace

WorkFileFolders work_file_folders() {
  WorkFileFolders folders;
  folders.projects = platform::user_folders().projects;
  std::error_code error;
  if (fs::path temporary = fs::temp_directory_path(error); !error) folders.temporary = std::move(temporary);
  folders.update = update::update_work_folder();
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
  return removed;
}

void spawn_work_file_sweep() {
  core::spawn_named("work-file-sweep", [] { sweep_work_files(work_file_folders()); }).detach();
}

}  // namespace kr::app
