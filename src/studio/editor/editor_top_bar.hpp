#pragma once
// The right end of the editor's top row, drawn from the right edge of the
// current window's content leftwards: the sidebar toggle, Export, the
// Presets menu, Redo, Undo, the update badge, the shortcuts help icon and the
// notice line. A clicked element acts in the same frame. GUI thread only.

#include <functional>
#include <string_view>

#include "update/update_state.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::studio {

// The help icon's hover text (256 bytes).
inline constexpr std::string_view kShortcutsHelp =
    "Shortcuts: Space play \xC2\xB7 S split \xC2\xB7 R record voice-over \xC2\xB7 T title \xC2\xB7 I image or "
    "video \xC2\xB7 M mask \xC2\xB7 \xE2\x8C\xA5\xE2\x86\x91\xE2\x86\x93 audio layer \xC2\xB7 \xE2\x8C\xAB delete "
    "\xC2\xB7 \xE2\x8C\x98Z undo \xC2\xB7 \xE2\x8C\x98S save \xC2\xB7 \xE2\x8C\x98\xE2\x87\xA7" "E export \xC2\xB7 [ ] "
    "jump cuts \xC2\xB7 \xE2\x8C\x98" "1\xE2\x80\xA6\xE2\x8C\x98" "0 sidebar \xC2\xB7 \xE2\x8C\x98L agent \xC2\xB7 "
    "\xE2\x8C\x98\\ toggle sidebar";

// What the top bar reaches outside the editor: the updater's state and the
// two actions of its badge. The defaults are the program's own.
struct TopBarServices {
  std::function<update::UpdateState()> update_state;
  std::function<void()> install_update;
  std::function<void(std::string_view page)> open_page;
};

// One frame of the group, vertically centred in a row `row_height` high
// starting at the cursor's y. The notice line keeps right of `notice_left`
// (screen x; what lies left of it, the project's name, is never drawn over).
void editor_top_bar(app::EditorState& editor, float row_height = 32, const TopBarServices& services = {},
                    float notice_left = 0);

}  // namespace kr::studio
