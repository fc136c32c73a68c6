#pragma once
// Stand-ins for editor commands that the sidebar calls and that the editor's
// command set does not offer yet: the least each inspector needs, to be
// replaced by the commands themselves (same names and arguments) once they
// exist. Each is one whole undoable edit.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/editor_state.hpp"
#include "app/editor/timeline_commands.hpp"

namespace kr::app {

// Sets the speed of the audio clip `id`, clamped to 0.25..16.
void set_clip_speed(EditorState& editor, std::string_view id, double speed);

}  // namespace kr::app
