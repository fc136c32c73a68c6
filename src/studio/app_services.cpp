#include <cstdlib>
#include <string_view>

#include "core/log.hpp"
#include "export/update/update_check.hpp"
#include "project/package/save_package.hpp"
#include "recording/recover_recording.hpp"
#include "session/package_preview.hpp"
#include "studio/app.hpp"
#include "studio/export_panel.hpp"
#include "studio/jobs/open_project.hpp"
#include "studio/shell_services.hpp"
#include "studio/studio_voice.hpp"

namespace kr::studio {

namespace {

// Until the editor brings its own: the full save writes the package's files,
// then starts its preview image, and reports in the editor's notice line.
void save_editor_project(EditorState& editor) {
  auto saved = project::save_package(editor.session.package);
  const auto now = std::chrono::steady_clock::now();
  if (!saved) {
    editor.notice = Notice{"Save failed: " + saved.error().display(), now};
    return;
  }
  editor.dirty = false;
  session::spawn_package_preview(editor.package_path());
  editor.preview_stale = false;
  editor.notice = Notice{"Saved", now};
}

std::optional<PermissionStates> permissions_from_env() {
  const char* value = std::getenv("KR_SHOW_PERMISSIONS");
  if (value == nullptr || std::string_view(value) != "denied") return std::nullopt;
  return PermissionStates{PermissionState::Denied, PermissionState::NotAsked, PermissionState::NotAsked,
                          PermissionState::NotAsked, PermissionState::NotAsked};
}

void start_append_thread(AppendJob job) {
  auto owned = std::make_shared<AppendJob>(std::move(job));
  core::spawn_named("append-to-project", [owned] { append_to_project_worker(std::move(*owned)); }).detach();
}

}  // namespace

AppServices default_app_services() {
  AppServices services;
  services.refresh_capture_sources = [](PickerState& picker) { ++picker.capture_refreshes; };
  services.prepare_recording = [](const RecordRequest& request) { return RecorderScreen{request, std::nullopt, std::nullopt}; };
  services.open_editor = [](session::EditSession session) {
    auto editor = std::make_unique<EditorState>(std::move(session));
    editor->export_panel = open_export_panel_state(editor->session.package.project.id);
    return editor;
  };
  services.save_editor = save_editor_project;
  services.start_open_job = [](OpenJobStart start) {
    return start_open_project(std::move(start.path), std::move(start.progress), std::move(start.repaint));
  };
  services.start_append_job = start_append_thread;
  services.pick_project_folder = [] { return studio::pick_project_folder(); };
  services.pick_video_file = [] { return studio::pick_video_file(); };
  services.spawn_update_check = [](RepaintRequest repaint) { export_::spawn_update_check(std::move(repaint)); };
  services.start_voice_services = start_studio_voice_status;
  services.permission_override = permissions_from_env;
  services.recover_recordings = [] { return recording::recover_unfinished_recordings(recordings_dir()); };
  services.updater = export_::process_updater();
  return services;
}

}  // namespace kr::studio
