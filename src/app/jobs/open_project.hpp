#pragma once
// The "open-project" job: turns what the user pointed the program at (a
// project package, the other recorder's package, a video file or the share
// link of a Loom video) into a project package on disk, opens it into an
// edit session on a GPU device of the job's own thread, and sends the one
// outcome back to the GUI thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "recording/loom_lookup.hpp"
#include "app/jobs/job_error.hpp"
#include "app/jobs/job_progress.hpp"
#include "core/repaint.hpp"

namespace kr::app {

// The decoding size limit an opened project's screen video gets.
inline constexpr std::uint32_t kOpenPreviewLimit = 1440;

// Where imports put their files. Default: the user's recordings folder and
// projects folder.
struct JobFolders {
  std::filesystem::path recordings;
  std::filesystem::path projects;
  static JobFolders user();
};

struct OpenJob {
  core::ReplySender<OpenOutcome> reply;
  // A package folder, another recorder's package, a video file, or the text
  // of a share link held as a path.
  std::filesystem::path path;
  JobProgress progress;
  core::RepaintRequest repaint;
  JobFolders folders = JobFolders::user();
  recording::LoomSettings loom;
};

// The body of the thread "open-project": sends exactly one outcome (dropped
// when nobody waits for it any more), then asks for a repaint. An opened
// session has its preview limit set to 1440. Before opening, unused appended
// video is taken out of the package, under the package's lock, so an append
// running on the same package is waited for.
void open_project_worker(OpenJob job);

// Starts `open_project_worker` on a thread named "open-project" and hands
// back the receiving end of its outcome.
core::ReplyReceiver<OpenOutcome> start_open_project(std::filesystem::path path, JobProgress progress,
                                                    core::RepaintRequest repaint, JobFolders folders = JobFolders::user());

// The package to open for `path`: a Loom share link is downloaded and
// imported, a video file is imported, a recording folder becomes a project
// (`make_take_a_project`; the recording folder of a package gives that
// package), the other recorder's package becomes a package of ours; every
// other path comes back unchanged. A path with
// nothing there fails with "<its last component> does not exist.". What the
// user should know of a preparation that succeeded (an imported video
// shorter than it claims) goes to `notice` when one is given.
Result<std::filesystem::path, JobError> prepare_package_path(const std::filesystem::path& path,
                                                             const JobProgress& progress, const JobFolders& folders,
                                                             const recording::LoomSettings& loom = {},
                                                             std::optional<std::string>* notice = nullptr);

// Converts `video` into a new recording folder "Import <stem> <local time>"
// in the recordings folder and makes a package of it in the projects folder
// (named after `project_name`, else the video's stem), then starts its
// preview image. `total` becomes the video's length in ms (at least 1) and
// `done` follows the conversion; with a `share`, `done` runs from share to
// 2 × share instead. A cancel kills ffmpeg and fails with "capture:
// cancelled". Any failure before the package exists removes the recording
// folder the import made. The project's length is what was converted: when
// that is shorter than the video claims (a file cut short whose index is up
// front), `notice` (when given) gets a sentence saying both lengths.
Result<std::filesystem::path, JobError> import_video_file(const std::filesystem::path& video,
                                                          const JobProgress& progress, std::optional<std::uint64_t> share,
                                                          const JobFolders& folders,
                                                          std::optional<std::string>* notice = nullptr);

// The trimmed text of `path` when it is a Loom share link; none otherwise.
std::optional<std::string> loom_link_text(const std::filesystem::path& path,
                                          const recording::LoomSettings& loom = {});

// Downloads the Loom video of `link` into a "Loom download <local time>"
// folder of the recordings folder (the first half of a total of 1000), then
// imports it as a video (the second half). The download folder is removed
// whatever the outcome.
Result<std::filesystem::path, JobError> import_loom_video(std::string_view link, const JobProgress& progress,
                                                          const JobFolders& folders,
                                                          const recording::LoomSettings& loom = {});

// The local date and time as "%Y-%m-%d %H.%M.%S", the stamp of import folders.
std::string local_folder_stamp();

}  // namespace kr::app
