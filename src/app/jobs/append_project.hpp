#pragma once
// The "append-to-project" job: a dropped video file or another project's
// package is joined onto the end of the open project's recording, the
// project is extended to show it and saved, and the package is opened again.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/jobs.hpp"
#include "app/jobs/job_error.hpp"
#include "app/jobs/job_progress.hpp"
#include "core/repaint.hpp"

namespace kr::app {

// The application's slot for the text of a failed append.
struct AppendNotice {
  std::mutex mutex;
  std::optional<std::string> text;
};

struct AppendJob {
  core::ReplySender<OpenOutcome> reply;
  std::filesystem::path package_path;  // the open project's package folder
  std::filesystem::path added_path;    // a video file or another package folder
  JobProgress progress;
  std::shared_ptr<AppendNotice> append_notice;
  core::RepaintRequest repaint;
  // The length of what the open project already holds, in ms; the appended
  // material's length is added to it for the progress total.
  double current_length_ms = 0;
};

// The body of the thread "append-to-project". Holds the package's lock
// throughout. Refuses a project without a scene before it touches the
// recording. On failure (unless cancelled) the error text goes into
// `append_notice`; either way unused appended video is taken out again and
// the package is reopened, so the editor comes back with the project as it
// was. Sends exactly one outcome, then asks for a repaint.
void append_to_project_worker(AppendJob job);

// The appending steps alone, without reopening.
Result<void, JobError> append_to_package(const AppendJob& job);

}  // namespace kr::app
