#include "export/export_start.hpp"

#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include "core/jobs.hpp"
#include "core/utf8.hpp"
#include "export/side_files.hpp"
#include "platform/paths.hpp"
#include "session/package_create.hpp"

namespace kr::export_ {

std::filesystem::path export_output_path(const std::filesystem::path& package, std::string_view project_name,
                                         OutputKind kind) {
  if (const char* chosen = std::getenv("KR_EXPORT_OUT")) return std::filesystem::path(chosen);
  std::filesystem::path folder = package;
  // "Demo.kestrova/" names the folder Demo.kestrova.
  if (folder.filename().empty() && folder.has_relative_path()) folder = folder.parent_path();
  std::string stem;
  if (!folder.filename().empty() && folder.filename() != "..")
    stem = core::utf8_lossy(folder.stem().string());
  else
    stem = std::string(project_name);
  std::filesystem::path projects = session::projects_dir();
  std::error_code ignored;
  std::filesystem::create_directories(projects, ignored);  // the encoder reports a folder it cannot use
  return projects / (stem + "." + std::string(output_kind_extension(kind)));
}

std::filesystem::path export_output_path(const session::EditSession& session, OutputKind kind) {
  return export_output_path(session.package.path, session.package.project.name, kind);
}

ExportJobHandle run_export(const ExportSettings& settings, const session::EditSession& session,
                           const std::function<void()>& save_project, const ExportStartOptions& options) {
  if (save_project) save_project();
  const OutputKind kind = export_output_kind(settings);
  ExportDetailsSource source = export_details_source(session);

  auto [details_tx, details_rx] = core::make_channel<VideoDetails>(core::Wakes::Nobody);
  std::shared_ptr<DetailsModel> model = options.model;
  if (!model) model = std::make_shared<UnavailableDetailsModel>();
  std::optional<std::filesystem::path> config = options.config;
  if (!config) config = platform::user_folders().config;
  core::spawn_named("export-details", [tx = std::move(details_tx), source, model, config]() mutable {
    export_details_worker(std::move(tx), std::move(source), *model, config);
  }).detach();

  // A message a frame: the panel shows them at its own pace, its end at once.
  auto [progress_tx, progress_rx] = core::make_channel<ExportProgress>(core::Wakes::GuiWhenClosed);
  ExportJob job{export_output_path(session, kind),
                settings.fps,
                compression_quality(settings.compression),
                settings.height,
                settings.include_audio,
                kind,
                std::move(progress_tx),
                std::move(details_rx),
                session.package.path,
                std::move(source),
                core::CancelFlag{}};
  core::CancelFlag cancel = job.cancel;
  const ExportWorkerOptions worker_options = options.worker;
  std::thread worker([job = std::move(job), worker_options]() mutable {
    export_worker(std::move(job), worker_options);
  });
  return ExportJobHandle(std::move(progress_rx), std::move(worker), std::move(cancel));
}

}  // namespace kr::export_
