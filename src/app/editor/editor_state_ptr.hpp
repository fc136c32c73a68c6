#pragma once
// The editor's state (app/editor/editor_state.hpp) as the shell holds it: by
// name only, through `EditorStatePtr`, so that the screens' states do not
// bring in the edit session, the audio player or the compositor with them.

#include <memory>

namespace kr::app {

struct EditorState;
struct EditorStateDelete {
  void operator()(EditorState* editor) const noexcept;
};
using EditorStatePtr = std::unique_ptr<EditorState, EditorStateDelete>;

}  // namespace kr::app
