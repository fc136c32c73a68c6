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

// The transitions offered into the slice at `index`, as (kind or none,
// label): for the first slice no transition or a fade from black; for any
// other a cut, a crossfade, a dip to black or a blur.
std::vector<std::pair<std::optional<std::string>, std::string>> transition_choices(std::size_t index);

}  // namespace kr::app
