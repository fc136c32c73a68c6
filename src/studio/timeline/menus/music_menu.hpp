#pragma once
// A music clip's context menu on the timeline's audio lanes and its fade and
// volume submenus. Mute and volume act on the project's music; the fades,
// splits, lane moves and "Delete this part" on the one clip. The rows and
// their actions are app/timeline/lane_menu_actions.hpp. GUI thread, inside
// the open menu.

#include <string_view>

#include "project/document/project.hpp"
#include "app/timeline/lane_menu_actions.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// The menu of music clip `clip_id` opened at `menu_time_ms`
// (`music_menu_rows`, read at the start of each run; its rows stay when the
// clip is gone, without the fades). Every row closes the menu after acting.
void music_item_menu(app::EditorState& editor, std::string_view clip_id, const double& menu_time_ms);

// A fade submenu: a tick row per length (`kMusicFades`, "Off" to "3 s"),
// `current_fade_ms` ticked; a click sets the clip's fade `edge`
// (`set_music_fade`, one step, also the ticked one) and closes the menu.
void music_fade_menu(double current_fade_ms, app::EditorState& editor, std::string_view clip_id,
                     app::FadeEdge edge);

// The "Volume" submenu: a tick row per volume (`kMusicVolumes`, "5%" to
// "100%"), `current_volume` ticked; a click sets the music's volume and
// unmutes it (`set_music_volume`, one step) and closes the menu.
void music_volume_menu(double current_volume, app::EditorState& editor);

}  // namespace kr::studio
