#include "studio/save_on_exit.hpp"

#include <filesystem>
#include <system_error>

#include "studio/app.hpp"

namespace kr::studio {

void save_on_exit(App& app) { save_open_project_if_needed(app); }

void save_open_project_if_needed(App& app) {
  EditorState* editor = app.editor();
  if (editor == nullptr || !editor->needs_saving()) return;
  // A package folder moved or deleted while it was open is not written (a
  // save would make a new folder holding only the project files).
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::status(editor->package_path(), error))) return;
  if (app.services.save_editor) app.services.save_editor(*editor);
}

}  // namespace kr::studio
