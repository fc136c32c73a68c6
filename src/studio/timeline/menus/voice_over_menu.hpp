#pragma once
// A voice-over take's context menu on the timeline's audio lanes and its
// "Volume" submenu. The rows and their actions are
// app/timeline/lane_menu_actions.hpp. GUI thread, inside the open menu.

#include <string_view>

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// The menu of take `take_id` opened at `menu_time_ms` (`voice_over_menu_rows`,
// read at the start of each run): nothing at all once the take is gone.
// Every row closes the menu after its action.
void voice_over_item_menu(app::EditorState& editor, std::string_view take_id, const double& menu_time_ms);

// The "Volume" submenu: a tick row per volume (`kVoiceOverVolumes`, "50%" to
// "200%"), `current_volume` ticked; a click sets the take's volume and
// unmutes it in one step (also the ticked one), then closes the menu.
void voice_over_volume_menu(double current_volume, app::EditorState& editor, std::string_view take_id);

}  // namespace kr::studio
