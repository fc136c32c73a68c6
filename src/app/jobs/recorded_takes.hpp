#pragma once
// Takes that never became projects. A recording cut short (the program was
// killed while it recorded) is recovered at the next start; one that ended
// complete but never became a project (the window closed while it
// recorded, or making the package failed) is found there too. Each becomes a
// project in the projects folder, as a finished recording does, so that it
// is listed in Recent projects and opens in the editor. A recording folder
// the user points the program at directly is made a project the same way.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "app/jobs/job_error.hpp"

namespace kr::app {

// Makes the take in the recording folder `folder` a project package in
// `projects` (recovered first when it was cut short), titled after the
// folder's name, with automatic zooms: the folder is moved into the package
// (`session::create_package`). Errors: the recovery's (a recording still
// being made, one holding no picture), then the package's, each leaving the
// folder where it was.
Result<std::filesystem::path, JobError> make_take_a_project(const std::filesystem::path& folder,
                                                           const std::filesystem::path& projects);

// What the start did with the takes of the recordings folder.
struct RecordedTakes {
  // One sentence per take, in the order of the folders' names: "The
  // recording "<name>" was cut short; it has been recovered with the <n> s it
  // holds." or "The recording "<name>" was never made a project.", followed
  // by " It is now a project." once it is one; "… could not be recovered:
  // <reason>." or "… could not be made a project: <reason>." when that
  // failed (the folder stays, and is tried again at the next start).
  std::vector<std::string> notices;
  // The packages made, in the same order.
  std::vector<std::filesystem::path> packages;
};

// Makes every take directly inside `recordings` that needs recovery or is
// complete a project in `projects`, skipping folders a recorder records
// into. `made` is called with each package made (the preview's start).
RecordedTakes adopt_recorded_takes(const std::filesystem::path& recordings, const std::filesystem::path& projects,
                                   const std::function<void(const std::filesystem::path&)>& made = {});

}  // namespace kr::app
