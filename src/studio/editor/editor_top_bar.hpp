#pragma once
// The right end of the editor's top row, drawn from the right edge of the
// current window's content leftwards: the sidebar toggle, Export, the
// Presets menu, Redo, Undo, the update badge, the shortcuts help icon and the
// notice line (why the project is not saved, else the notice). A clicked
// element acts in the same frame. GUI thread only.

#include <functional>
#include <string>
#include <string_view>

#include "update/update_state.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// The help icon's hover text: "Shortcuts: Space play · S split · ... ·
// Ctrl+\ toggle sidebar", every key under this keyboard's names.
const std::string& shortcuts_help();

// What the top bar reaches outside the editor: the updater's state and the
// two actions of its badge. The defaults are the program's own.
struct TopBarServices {
  std::function<update::UpdateState()> update_state;
  std::function<void()> install_update;
  std::function<void(std::string_view page)> open_page;
};

// One frame of the group, vertically centred in a row `row_height` high
// starting at the cursor's y. The notice line stays right of `left_limit`
// (screen x), wrapping as it must.
void editor_top_bar(app::EditorState& editor, float row_height = 32, const TopBarServices& services = {},
                    float left_limit = 0);

}  // namespace kr::studio
