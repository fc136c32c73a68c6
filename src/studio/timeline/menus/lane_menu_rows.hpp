#pragma once
// Draws the rows of a lane's context menu (app/timeline/lane_menu_actions.hpp)
// inside the open menu: plain rows, separators, the lane-move rows of the
// item, the 11-point muted note and the submenu rows. GUI thread, inside an
// open menu.

#include <functional>
#include <string_view>
#include <vector>

#include "app/editor/editor_state.hpp"
#include "app/timeline/lane_menu_actions.hpp"

namespace kr::studio {

// Draws `rows` top to bottom, at least 160 points wide. A clicked enabled
// row runs `act` with its action and closes the menu; the lane-move rows act
// on the lane item `key` (`layer_move_menu_items`, "Move to layer above"
// enabled by the row's `enabled`); a submenu row opens its
// submenu, whose rows `submenu` draws with the row's kind.
void draw_lane_menu_rows(app::EditorState& editor, const std::vector<app::LaneMenuRow>& rows, std::string_view key,
                         const std::function<void(app::LaneMenuAction)>& act,
                         const std::function<void(app::LaneMenuRowKind)>& submenu);

}  // namespace kr::studio
