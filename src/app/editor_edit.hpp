#pragma once
// The two steps around every edit of the open project: taking the undo step
// before the change and bringing the editor up to date after it.
//
//   push_undo_step(editor);
//   change editor.session.package.project ...
//   editor_after_edit(editor);

#include <cstddef>

#include "app/screen_states.hpp"

namespace kr::app {

// The undo history never holds more snapshots than this.
inline constexpr std::size_t kUndoLimit = 100;

// Pushes a copy of the project onto the undo history and clears the redo
// history; beyond kUndoLimit snapshots the oldest is dropped.
void push_undo_step(EditorState& editor);

// After an edit: rebuilds what the session derives from the project and
// marks the project as edited. A project that can no longer be shown (no
// scene left) keeps the session's previous derived data; that is logged.
void editor_after_edit(EditorState& editor);

}  // namespace kr::app
