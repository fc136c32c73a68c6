#include "app/screens/refused_save.hpp"

#include <chrono>
#include <system_error>
#include <utility>

#include "core/id.hpp"
#include "core/log.hpp"
#include "core/project_error.hpp"
#include "project/package/import.hpp"
#include "project/package/save_package.hpp"
#include "project/package/tree_copy.hpp"
#include "app/editor/editor_save.hpp"
#include "app/screens/finished_recording.hpp"
#include "app/services/prefs.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::app"); }

std::string in_quotes(std::string_view name) { return "“" + std::string(name) + "”"; }

// Leaves the editor for the start picker without writing its package: the
// edits are either saved already or given up.
void leave_unsaved(App& app, Frame& frame, EditorState& editor) {
  editor.dirty = false;
  editor.preview_stale = false;
  go_to_picker(app, frame);
}

}  // namespace

std::string refused_save_message(std::string_view project_name) {
  return "Another window changed " + in_quotes(project_name) +
         " after it opened here, so your changes here are not saved. Save over that window's changes, keep yours as "
         "a copy of the project, or discard them?";
}

bool refused_save_pending(const EditorState& editor) {
  return editor.save_problem == save_changed_elsewhere() && editor.needs_saving();
}

Result<fs::path, std::string> keep_open_project_as_copy(const EditorState& editor) {
  const fs::path package = editor.package_path();
  const std::string name = open_project_name(editor) + " (copy)";
  const fs::path copy = project::unique_package_path(package.parent_path(), name);
  auto remove_copy = [&] {
    std::error_code ignored;
    fs::remove_all(copy, ignored);
  };
  if (auto copied = project::copy_dir_recursive(package, copy, project::ImportProgress{}); !copied) {
    remove_copy();
    return fail("Could not copy the project to " + core::path_display(copy) + ": " + copied.error().display());
  }
  project::PackageFiles files = editor.session.package;
  files.path = copy;
  files.project.id = core::new_id();
  files.project.name = name;
  if (auto saved = project::save_package(files); !saved) {
    remove_copy();
    return fail("Could not save the copy " + core::path_display(copy) + ": " + saved.error().display());
  }
  return copy;
}

void answer_refused_save(App& app, Frame& frame, const RefusedSaveAnswer& answer) {
  EditorState* editor = app.editor();
  if (!app.refused_save_prompt || !editor) {
    app.refused_save_prompt = false;
    return;
  }
  if (answer.escape || answer.cancel) {
    app.refused_save_prompt = false;
    return;
  }
  switch (answer.choice) {
    case RefusedSaveChoice::Unanswered: return;
    case RefusedSaveChoice::SaveOver:
      app.refused_save_prompt = false;
      editor_save_project(*editor, SaveForm::Asked);
      if (!editor->needs_saving()) go_to_picker(app, frame);
      return;
    case RefusedSaveChoice::KeepCopy: {
      app.refused_save_prompt = false;
      auto copy = keep_open_project_as_copy(*editor);
      if (!copy) {
        log()->warn("{}", copy.error());
        app.error_message = copy.error();
        return;
      }
      note_recent_project(app.prefs, *copy);
      const std::string name = open_project_name(*editor) + " (copy)";
      leave_unsaved(app, frame, *editor);
      if (PickerState* picker = app.picker())
        picker->notice = Notice{"Your changes are kept in " + in_quotes(name) + ".", std::chrono::steady_clock::now(),
                                *copy};
      return;
    }
    case RefusedSaveChoice::Discard:
      app.refused_save_prompt = false;
      log()->info("the changes refused by another window's save were discarded");
      leave_unsaved(app, frame, *editor);
      return;
  }
}

FrameHooks::Step refused_save_step(RefusedSaveDialog dialog) {
  return [dialog = std::move(dialog)](App& app, Frame& frame) {
    if (!app.refused_save_prompt || !app.editor() || !dialog) return;
    const RefusedSaveAnswer answer = dialog(app, frame, open_project_name(*app.editor()));
    answer_refused_save(app, frame, answer);
  };
}

}  // namespace kr::app
