#include "app/work_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <system_error>

#include "core/jobs.hpp"
#include "core/log.hpp"
#include "core/project_error.hpp"
#include "media/chapters_metadata.hpp"
#include "media/writer.hpp"
#include "platform/paths.hpp"
#include "project/package/import.hpp"
#include "update/update_download.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::work_files"); }

enum class Owner { Anyone, ThisUser };

// Removes every entry of `folder` whose name `stale` picks and that was last
// changed before `before` (and, with Owner::ThisUser, belongs to this user).
template <class Stale>
std::size_t sweep_folder(const std::optional<fs::path>& folder, Clock::time_point before, Owner owner, Stale stale) {
  if (!folder) return 0;
  std::size_t removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    if (!stale(path.filename().native())) continue;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) continue;
    if (owner == Owner::ThisUser && status.st_uid != ::getuid()) continue;
    const auto changed = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
    if (changed >= before) continue;
    std::error_code remove_error;
    // remove_all never follows a link: a link goes as a link.
    fs::remove_all(path, remove_error);
    if (remove_error) {
      log()->warn("could not remove the stale work file {}: {}", core::path_display(path), remove_error.message());
      continue;
    }
    log()->info("removed the stale work file {}", core::path_display(path));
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

std::size_t sweep_stale_work_files(const WorkFileFolders& folders, Clock::time_point before) {
  std::size_t removed = sweep_folder(folders.projects, before, Owner::Anyone, [](std::string_view name) {
    return project::is_import_staging_name(name) || media::is_partial_output_name(name);
  });
  removed += sweep_folder(folders.temporary, before, Owner::ThisUser, media::is_chapter_folder_name);
  removed += sweep_folder(folders.update, before, Owner::Anyone,
                          [](std::string_view name) { return name.ends_with(update::kPartialDownloadSuffix); });
  return removed;
}

void spawn_work_file_sweep() {
  const Clock::time_point before = Clock::now() - kWorkFileStaleAfter;
  core::spawn_named("work-file-sweep", [before] { sweep_stale_work_files(work_file_folders(), before); }).detach();
}

}  // namespace kr::app
