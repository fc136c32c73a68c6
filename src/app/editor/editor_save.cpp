#include "app/editor/editor_save.hpp"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/log.hpp"
#include "engine/timeline.hpp"
#include "platform/key_names.hpp"
#include "project/package/save_package.hpp"
#include "session/file_stamp.hpp"
#include "session/package_preview.hpp"
#include "app/editor/editor_open.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {

// The playhead as the stored value: its source time, null when not finite.
core::Json playhead_position(const EditorState& editor) {
  const double source_ms = engine::timeline_source_time(editor.session.segments, editor.playhead_ms).value_or(0);
  return std::isfinite(source_ms) ? core::Json(source_ms) : core::Json(nullptr);
}

// Whether a save failed for lack of space on its disk (or of the user's
// quota there).
bool out_of_space(const core::ProjectError& error) {
  if (error.kind() != core::ProjectError::Kind::Io) return false;
  for (int code : {ENOSPC, EDQUOT})
    if (error.text().find(std::generic_category().message(code)) != std::string::npos) return true;
  return false;
}

bool folder_exists(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder, error);
}

}  // namespace

const std::string& save_changed_elsewhere() {
  static const std::string text =
      std::string("Not saved: another window changed this project since it opened here. Press ")
          .append(platform::shortcut_name(platform::Shortcut::Save))
          .append(" to save over its changes.");
  return text;
}

std::filesystem::path project_file(const EditorState& editor) { return editor.package_path() / project::kProjectFileName; }

void editor_save_project(EditorState& editor, SaveForm form) {
  if (!folder_exists(editor.package_path())) {
    show_notice(editor, std::string(kSaveFolderGone));
    return;
  }
  const bool asked_over = form == SaveForm::Asked && editor.save_problem == save_changed_elsewhere();
  // A file gone since is written again: nobody's changes are in it.
  const session::FileStamp now = session::file_stamp(project_file(editor));
  const bool gone = now.type == std::filesystem::file_type::not_found || now.type == std::filesystem::file_type::none;
  if (!gone && now != editor.project_file_stamp && !asked_over) {
    if (editor.save_problem != save_changed_elsewhere())
      core::logger("kestrova::editor")
          ->info("not saved: another window changed {} since it opened here", core::path_display(project_file(editor)));
    editor.save_problem = save_changed_elsewhere();
    return;
  }
  editor.session.package.project.data[std::string(kPlaybackPositionKey)] = playhead_position(editor);
  const auto saved = project::save_package(editor.session.package);
  if (!saved) {
    editor.save_failed_at = EditorClock::now();
    if (out_of_space(saved.error())) {
      editor.save_problem = std::string(kSaveDiskFull);
    } else {
      show_notice(editor, "Save failed: " + saved.error().display());
    }
    return;
  }
  editor.dirty = false;
  editor.first_unsaved_edit_at.reset();
  editor.save_problem.reset();
  editor.save_failed_at.reset();
  editor.project_file_stamp = {std::filesystem::file_type::regular, saved->size, saved->modified};
  if (form == SaveForm::Quiet) {
    editor.preview_stale = true;
    return;
  }
  session::spawn_package_preview(editor.package_path());
  editor.preview_stale = false;
  show_notice(editor, "Saved");
}

}  // namespace kr::app
