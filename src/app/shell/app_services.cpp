#include <cstdlib>
#include <string_view>

#include "core/log.hpp"
#include "session/package_create.hpp"
#include "session/package_preview.hpp"
#include "update/update_check.hpp"
#include "app/shell/app.hpp"
#include "app/editor/editor_open.hpp"
#include "app/editor/editor_save.hpp"
#include "app/jobs/open_project.hpp"
#include "app/permissions/permissions.hpp"
#include "app/jobs/recorded_takes.hpp"
#include "app/picker/sources.hpp"
#include "app/recorder/prepare.hpp"
#include "app/services/recordings_folder.hpp"
#include "app/services/file_pickers.hpp"
#include "app/services/work_files.hpp"
#include "library/narration/voice_list_refresh.hpp"
#include "library/voices/studio_voice.hpp"

namespace kr::app {

namespace {

void start_append_thread(AppendJob job) {
  auto owned = std::make_shared<AppendJob>(std::move(job));
  core::spawn_named("append-to-project", [owned] { append_to_project_worker(std::move(*owned)); }).detach();
}

}  // namespace

AppServices default_app_services() {
  AppServices services;
  services.refresh_capture_sources = [](PickerState& picker) { refresh_capture_sources(picker); };
  services.prepare_recording = [](const RecordRequest& request) { return prepare_recording(request); };
  services.open_editor = [](session::EditSession session) { return open_editor(std::move(session)); };
  services.save_editor = [](EditorState& editor) { editor_save_project(editor, SaveForm::WithFeedback); };
  services.start_open_job = [](OpenJobStart start) {
    return start_open_project(std::move(start.path), std::move(start.progress), std::move(start.repaint));
  };
  services.start_append_job = start_append_thread;
  services.pick_project_folder = [] { return app::pick_project_folder(); };
  services.pick_video_file = [] { return app::pick_video_file(); };
  services.spawn_update_check = [](core::RepaintRequest repaint) { update::spawn_update_check(std::move(repaint)); };
  // The studio voice's status, and the cloud voices: the list an earlier run
  // saved, then a refresh from the backend, so that the pickers offer them
  // from the start.
  services.start_voice_services = [] {
    library::start_studio_voice_status();
    library::load_cached_voice_catalog_once();
  };
  services.sweep_work_files = spawn_work_file_sweep;
  services.permission_override = permissions_from_env;
  services.open_privacy_settings = [](recording::PermissionKind kind) { (void)recording::open_privacy_settings(kind); };
  services.relaunch = [] { return relaunch_program(); };
  services.recover_recordings = [] {
    return adopt_recorded_takes(recordings_dir(), session::projects_dir(), session::spawn_package_preview);
  };
  services.updater = update::process_updater();
  return services;
}

}  // namespace kr::app
