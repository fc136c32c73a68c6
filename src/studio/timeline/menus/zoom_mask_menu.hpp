#pragma once
// The context menu of a zoom's or a mask's box, with the zoom level
// submenu, and the context menus of the mask row and the zoom row. The rows
// and their actions are app/timeline/zoom_mask_menu_actions.hpp and
// app/timeline/row_menu_actions.hpp. GUI thread, inside the open menu.

#include <cstddef>
#include <string_view>

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// The menu of mask (`is_mask`) or zoom `item_id`, at least 160 points wide
// (`zoom_mask_menu_rows`, read at the start of each run): nothing at all
// once the item is gone. Every row closes the menu after its action.
void zoom_mask_item_menu(bool is_mask, app::EditorState& editor, std::string_view item_id);

// The zoom level submenu: a tick row per level (`kZoomLevels`, "1.25×" to
// "4×"), `current_level` ticked; a click sets zoom `zoom_index`'s level
// (`set_zoom_level`: the ticked one changes nothing) and closes the menu.
void zoom_level_menu(double current_level, app::EditorState& editor, std::size_t zoom_index);

// The mask row's menu: "Add mask here" at `menu_time_ms` (`add_mask_here`).
void mask_row_menu(app::EditorState& editor, const double& menu_time_ms);

// The zoom row's menu, at least 160 points wide: "Add zoom here", "Add
// chapter here", "Auto zooms", "Remove all zooms" at `menu_time_ms`
// (`zoom_row_menu_rows`); each closes the menu.
void zoom_row_menu(app::EditorState& editor, const double& menu_time_ms);

}  // namespace kr::studio
