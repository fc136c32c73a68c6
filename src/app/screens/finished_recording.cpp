#include "app/screens/finished_recording.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "core/utf8.hpp"
#include "app/editor/editor_state.hpp"
#include "app/services/trash.hpp"

namespace kr::app {

namespace fs = std::filesystem;

namespace {

std::string in_quotes(std::string_view name) { return "\u201c" + std::string(name) + "\u201d"; }

bool folder_exists(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

void set_picker_notice(App& app, std::string text) {
  if (PickerState* picker = app.picker()) picker->notice = Notice{std::move(text), std::chrono::steady_clock::now()};
}

void save(App& app, EditorState& editor) {
  if (app.services.save_editor) app.services.save_editor(editor);
}

}  // namespace

std::string open_project_name(const EditorState& editor) {
  const std::string& name = editor.session.package.project.name;
  if (!name.empty()) return name;
  return core::utf8_lossy(editor.package_path().stem().string());
}

void ask_keep_recording(App& app, Frame& frame, const KeepRecordingAnswer& answer, platform::Trash& trash) {
  EditorState* editor = app.editor();
  if (app.keep_recording_prompt != KeepRecordingPrompt::Requested || !editor) return;
  if (answer.escape || answer.cancel) {
    app.keep_recording_prompt = KeepRecordingPrompt::None;
    return;
  }
  if (answer.choice == KeepChoice::Unanswered) return;
  app.keep_recording_prompt = KeepRecordingPrompt::None;
  editor->fresh_recording = false;
  if (answer.choice == KeepChoice::Keep) {
    // The question came from leaving the editor (its Projects button, or
    // the window's close): kept, the recording is left as asked.
    save(app, *editor);
    frame.leave_editor = true;
    return;
  }
  const fs::path package = editor->package_path();
  if (editor->needs_saving() && folder_exists(package)) save(app, *editor);
  // Straight to a fresh picker: nothing more is saved and the window keeps
  // its mode, since the project is about to go.
  PickerState fresh;
  if (app.services.refresh_capture_sources) app.services.refresh_capture_sources(fresh);
  replace_screen(app, PickerScreen{std::move(fresh)});
  if (auto moved = trash_package(app.prefs, package, trash); !moved) {
    app.error_message = "Could not move the recording to the Trash: " + moved.error().message;
  }
}

void confirm_trash_open_project(App& app, Frame& frame, const TrashConfirmAnswer& answer, platform::Trash& trash) {
  EditorState* editor = app.editor();
  if (!editor || !editor->trash_requested) return;
  if (answer.escape || answer.cancel) {
    editor->trash_requested = false;
    return;
  }
  if (!answer.confirm) return;
  editor->trash_requested = false;
  const fs::path package = editor->package_path();
  const std::string name = open_project_name(*editor);
  go_to_picker(app, frame);
  if (auto moved = trash_package(app.prefs, package, trash); !moved) {
    app.error_message = "Could not move " + in_quotes(name) + " to the Trash: " + moved.error().message;
    return;
  }
  set_picker_notice(app, "Moved " + in_quotes(name) + " to the Trash");
}

void trash_recent_project(App& app, Frame& frame, const fs::path& package, platform::Trash& trash) {
  (void)frame;
  const std::string name = core::utf8_lossy(package.stem().string());
  if (auto moved = move_to_recycle_bin(package, trash); !moved) {
    app.error_message = "Could not move " + in_quotes(name) + " to the Trash: " + moved.error().message;
    return;
  }
  forget_recent_project(app.prefs, package);
  if (PickerState* picker = app.picker()) picker->thumbnails.reset();
  set_picker_notice(app, "Moved " + in_quotes(name) + " to the Trash");
}

FrameHooks::Step recording_dialogs_step(KeepRecordingDialog keep, TrashConfirmDialog confirm, platform::Trash& trash) {
  return [keep = std::move(keep), confirm = std::move(confirm), &trash](App& app, Frame& frame) {
    if (app.keep_recording_prompt == KeepRecordingPrompt::Requested && app.editor() && keep) {
      const KeepRecordingAnswer answer = keep(app, frame, open_project_name(*app.editor()));
      ask_keep_recording(app, frame, answer, trash);
    }
    if (app.editor() && app.editor()->trash_requested && confirm) {
      const TrashConfirmAnswer answer = confirm(app, frame, open_project_name(*app.editor()));
      confirm_trash_open_project(app, frame, answer, trash);
    }
  };
}

std::function<void(App&, Frame&, const fs::path&)> trash_recent_project_step(platform::Trash& trash) {
  return [&trash](App& app, Frame& frame, const fs::path& package) { trash_recent_project(app, frame, package, trash); };
}

}  // namespace kr::app
