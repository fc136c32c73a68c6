#include "app/jobs/recorded_takes.hpp"

#include <algorithm>
#include <system_error>

#include "core/log.hpp"
#include "core/utf8.hpp"
#include "project/package/package_files.hpp"
#include "recording/metadata_writer.hpp"
#include "recording/recover_recording.hpp"
#include "session/package_create.hpp"
#include "app/services/file_kinds.hpp"

namespace kr::app {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::app"); }

// The folder's own name, also for a path given with a trailing separator.
fs::path folder_name(const fs::path& folder) {
  const fs::path name = folder.filename();
  return name.empty() ? folder.parent_path().filename() : name;
}

std::string quoted_name(const fs::path& folder) { return "\"" + core::path_display(folder_name(folder)) + "\""; }

}  // namespace

Result<fs::path, JobError> make_take_a_project(const fs::path& folder, const fs::path& projects) {
  if (recording::needs_recovery(folder)) {
    KR_TRY(recording::recover_recording(folder));
  } else if (!recording::recording_complete(folder)) {
    return fail(JobError::message("the recording " + quoted_name(folder) + " is still being made"));
  }
  session::NewPackageOptions options;
  const fs::path name = folder_name(folder);
  options.title = name.empty() ? std::string("Recording") : core::path_display(name);
  options.projects_dir = projects;
  options.auto_zoom = true;
  KR_TRY_ASSIGN(project::PackageFiles package, session::create_package(folder, options));
  return package.path;
}

RecordedTakes adopt_recorded_takes(const fs::path& recordings, const fs::path& projects,
                                   const std::function<void(const fs::path&)>& made) {
  std::vector<fs::path> folders;
  std::error_code error;
  for (fs::directory_iterator it(recordings, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (!it->is_directory(kind) || !is_recording_folder(it->path())) continue;
    if (recording::needs_recovery(it->path()) || recording::recording_complete(it->path()))
      folders.push_back(it->path());
  }
  std::sort(folders.begin(), folders.end());

  RecordedTakes takes;
  for (const fs::path& folder : folders) {
    std::string notice;
    if (recording::needs_recovery(folder)) {
      auto recovered = recording::recover_recording(folder);
      if (!recovered) {
        takes.notices.push_back("The recording " + quoted_name(folder) +
                                " was cut short and could not be recovered: " + recovered.error().display() + ".");
        continue;
      }
      notice = recovered->notice;
    }
    if (notice.empty()) notice = "The recording " + quoted_name(folder) + " was never made a project.";
    auto package = make_take_a_project(folder, projects);
    if (!package) {
      log()->warn("could not make the recording {} a project: {}", core::path_display(folder), package.error().chain());
      takes.notices.push_back(std::move(notice) + " It could not be made a project: " + package.error().chain() + ".");
      continue;
    }
    log()->info("the recording {} is now the project {}", core::path_display(folder), core::path_display(*package));
    if (made) made(*package);
    takes.notices.push_back(std::move(notice) + " It is now a project.");
    takes.packages.push_back(std::move(*package));
  }
  return takes;
}

}  // namespace kr::app
