#include "app/editor/chrome_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "core/log.hpp"
#include "core/posix_file.hpp"
#include "core/project_error.hpp"
#include "core/rename_no_replace.hpp"
#include "project/package/import.hpp"
#include "session/package_create.hpp"
#include "library/narration/narration_job.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_save.hpp"

namespace kr::app {

namespace fs = std::filesystem;

bool notice_showing(const Notice& notice, EditorClock::time_point now) {
  if (now < notice.at) return true;
  return std::chrono::floor<std::chrono::seconds>(now - notice.at) < kNoticeShownFor;
}

std::optional<update::UpdateBadge> editor_update_badge(const EditorState& editor, const update::UpdateState& state) {
  std::optional<update::UpdateBadge> badge = update::top_bar_update_badge(state);
  if (badge && badge->click == update::UpdateClick::Install && editor.export_panel.job) return std::nullopt;
  return badge;
}

bool restart_for_update(EditorState& editor, const std::function<void()>& install) {
  std::error_code error;
  if (editor.needs_saving() && fs::is_directory(editor.package_path(), error)) {
    editor_save_project(editor, SaveForm::WithFeedback);
    if (editor.needs_saving()) return false;
  }
  install();
  return true;
}

std::string transport_time_text(double ms) {
  const double s = std::max(ms / 1000.0, 0.0);
  const double whole = std::floor(s / 60.0);
  const double limit = static_cast<double>(std::numeric_limits<std::uint32_t>::max());
  // NaN reads as 0 minutes; a time past the 32-bit range keeps the largest.
  const double clamped = std::isnan(whole) ? 0.0 : std::min(whole, limit);
  const auto minutes = static_cast<std::uint32_t>(clamped);
  const double seconds = std::isfinite(s) ? s - 60.0 * clamped : 0.0;
  return fmt::format("{}:{:05.2f}", minutes, seconds);
}

bool delete_button_acts(const EditorState& editor) {
  if (editor.selected_zoom || editor.selected_mask || editor.selected_audio_clip || editor.selected_voice_over ||
      editor.selected_music_clip) {
    return true;
  }
  const auto& scenes = editor.session.package.project.scenes;
  return editor.selected_cut && !scenes.empty() && scenes.front().slices.size() >= 2;
}

void jump_playhead_to(EditorState& editor, double ms) {
  editor.playhead_ms = ms;
  audio::player_seek(editor.audio, ms);
}

float rename_field_width(float text_width) { return std::min(std::max(text_width + 24.0f, 160.0f), 420.0f); }

bool package_job_running(const EditorState& editor) {
  return editor.export_panel.job || editor.export_panel.upload_stage || editor.share_request || editor.share_progress ||
         editor.transcription.job || library::narration_job_running(editor.narration) || editor.enhance ||
         editor.agent_panel.run;
}

void commit_project_rename(EditorState& editor, std::string_view typed) {
  const std::string name = session::sanitize_project_name(typed);
  if (name == editor.session.package.project.name) return;
  if (package_job_running(editor)) {
    show_notice(editor, std::string(kRenameWhileJobRuns));
    return;
  }
  const fs::path old_folder = editor.session.package.path;
  const fs::path new_folder = old_folder.parent_path() / fmt::format("{}.{}", name, project::kPackageExtension);
  auto moved = core::rename_no_replace(old_folder, new_folder);
  if (!moved) {
    show_notice(editor, "Rename failed: " + moved.error().message());
    return;
  }
  if (!*moved) {
    show_notice(editor, std::string(kRenameTargetExists));
    return;
  }
  core::sync_folder(new_folder.parent_path());
  auto relocated = session::session_relocate(editor.session, new_folder);
  editor.session.package.path = new_folder;
  editor.session.package.project.name = name;
  // The player and the preview read the recording from the new folder.
  editor_after_edit(editor);
  editor_save_project(editor, SaveForm::WithFeedback);
  editor.renamed_package = new_folder;
  if (!relocated) {
    std::string text = "Renamed, but reopening failed: ";
    text.append(relocated.error().chain());
    core::logger("kestrova::editor")->warn("{}", text);
    show_notice(editor, std::move(text));
    return;
  }
  core::logger("kestrova::editor")->info("renamed the project to {}", core::path_display(new_folder));
}

}  // namespace kr::app
