#include "app/editor/editor_save.hpp"

#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/timeline.hpp"
#include "project/package/save_package.hpp"
#include "session/package_preview.hpp"
#include "app/editor/editor_open.hpp"

namespace kr::app {

namespace {

// The playhead as the stored value: its source time, null when not finite.
core::Json playhead_position(const EditorState& editor) {
  const double source_ms = engine::timeline_source_time(editor.session.segments, editor.playhead_ms).value_or(0);
  return std::isfinite(source_ms) ? core::Json(source_ms) : core::Json(nullptr);
}

bool folder_exists(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder, error);
}

}  // namespace

void editor_save_project(EditorState& editor, SaveForm form) {
  if (!folder_exists(editor.package_path())) {
    show_notice(editor, std::string(kSaveFolderGone));
    return;
  }
  editor.session.package.project.data[std::string(kPlaybackPositionKey)] = playhead_position(editor);
  if (auto saved = project::save_package(editor.session.package); !saved) {
    show_notice(editor, "Save failed: " + saved.error().display());
    return;
  }
  editor.dirty = false;
  if (form == SaveForm::Quiet) {
    editor.preview_stale = true;
    return;
  }
  session::spawn_package_preview(editor.package_path());
  editor.preview_stale = false;
  show_notice(editor, "Saved");
}

}  // namespace kr::app
