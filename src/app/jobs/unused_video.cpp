#include "app/jobs/unused_video.hpp"

#include <cmath>

#include "core/log.hpp"
#include "core/project_error.hpp"
#include "project/package/package_files.hpp"
#include "project/recording/recorder_output.hpp"
#include "project/recording/used_source_ranges.hpp"
#include "recording/shorten_recording.hpp"
#include "app/jobs/package_lock.hpp"

namespace kr::app {

void drop_unused_appended_video(const std::filesystem::path& package) {
  PackageLock lock(package);
  auto files = project::read_package_files(package);
  if (!files) return;  // the opening that follows reports its own error
  const auto used = project::used_source_ranges(files->project);
  const auto keep = project::recording_extend_check(files->recording ? &*files->recording : nullptr, used);
  if (!keep) return;
  auto shortened = recording::shorten_recording(project::package_recording_dir(*files), *keep);
  auto log = core::logger("kestrova::app");
  if (shortened) {
    log->info("took unused appended video out of {} (kept {} ms)", core::path_display(package),
              static_cast<long long>(std::llround(*keep)));
  } else {
    log->warn("could not take unused appended video out of {}: {}", core::path_display(package),
              shortened.error().display());
  }
}

}  // namespace kr::app
