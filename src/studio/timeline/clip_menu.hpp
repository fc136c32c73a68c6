#pragma once
// The context menu of a clip of the clip row, and the lane-move rows that the
// voice-over and music menus add to theirs. The rows and their actions are
// app/timeline/clip_menu_actions.hpp; these only draw them and call them.
// GUI thread, inside an open menu.

#include <cstddef>
#include <string_view>

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// The menu of slice `slice_index` (`clip_menu_rows`, read once at the start
// of the frame), at least 160 points wide, acting at `menu_time_ms`: plain
// and check rows, the transition submenu (studio/layers/options.hpp) and the
// speed submenu. A row that closes the menu closes it after acting; the
// others leave it open and the next frame shows the edited project. Nothing
// when there is no such slice.
void clip_context_menu(app::EditorState& editor, std::size_t slice_index, double menu_time_ms);

// The body of the "Speed" submenu: a tick row per speed (`kClipSpeeds`),
// `current_speed` ticked; a click sets the speed (`set_recording_clip_speed`)
// and closes the menu.
void clip_speed_menu(double current_speed, app::EditorState& editor, std::size_t slice_index);

// "Move to layer above" (enabled by `lane_item_can_move_up`, hover "Alt+↑") and
// "Move to layer below" (hover "Alt+↓") for the lane item `key`; a click moves
// it (`move_item_to_adjacent_layer`) and closes the menu.
void layer_move_menu_items(app::EditorState& editor, std::string_view key);
// The same with "Move to layer above" enabled by `can_move_up`, for a menu
// that knows the item's lane already.
void layer_move_menu_items(app::EditorState& editor, std::string_view key, bool can_move_up);

}  // namespace kr::studio
