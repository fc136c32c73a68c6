#pragma once
// Turning the export dialog's choices into a running export: where the
// video goes, and `run_export`, which saves the project and starts the
// export worker and the "export-details" thread. Runs on the GUI thread,
// which never waits for either thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "export/export_details.hpp"
#include "export/export_records.hpp"
#include "export/export_worker.hpp"
#include "session/edit_session.hpp"

namespace kr::export_ {

// Where the video of an export of the package `package` (its project named
// `project_name`) goes: the value of KR_EXPORT_OUT when that is set, as it
// stands; otherwise the projects folder (created when missing) / the
// package folder's stem (the project's name when the path has no file name)
// "." the kind's extension. An existing file there is overwritten.
std::filesystem::path export_output_path(const std::filesystem::path& package, std::string_view project_name,
                                         OutputKind kind);
std::filesystem::path export_output_path(const session::EditSession& session, OutputKind kind);

// What the threads of an export are started with, other than the job.
struct ExportStartOptions {
  ExportWorkerOptions worker;
  // The model that writes the details; the build's own (not available)
  // when none.
  std::shared_ptr<DetailsModel> model;
  // The folder of "agent.json"; the user's config folder when none.
  std::optional<std::filesystem::path> config;
};

// Starts the export of the open `session` with the dialog's `settings`:
// `save_project` first (the editor's visible save; a failed save still
// exports the package as last saved), then the "export-details" thread and
// the export worker. Returns the running job's handle; dropping it stops the
// job.
ExportJobHandle run_export(const ExportSettings& settings, const session::EditSession& session,
                           const std::function<void()>& save_project, const ExportStartOptions& options = {});

}  // namespace kr::export_
