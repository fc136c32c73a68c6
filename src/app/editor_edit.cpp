#include "app/editor_edit.hpp"

#include "core/log.hpp"

namespace kr::app {

namespace {
std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::editor"); }
}  // namespace

void push_undo_step(EditorState& editor) {
  editor.undo_history.push_back(editor.session.package.project);
  editor.redo_history.clear();
  if (editor.undo_history.size() > kUndoLimit) {
    editor.undo_history.erase(editor.undo_history.begin(),
                              editor.undo_history.begin() + static_cast<std::ptrdiff_t>(editor.undo_history.size() - kUndoLimit));
  }
}

void editor_after_edit(EditorState& editor) {
  if (auto refreshed = session::session_refresh(editor.session); !refreshed) {
    log()->warn("the edited project cannot be shown: {}", refreshed.error().chain());
  }
  editor.dirty = true;
}

}  // namespace kr::app
