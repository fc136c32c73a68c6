#pragma once
// The chapter lane's two context menus: the lane's own, opened over an
// empty part of it, and a chapter marker's. GUI thread, inside the open menu
// (the timeline's menu slot runs them once per frame while it is open).

#include <string_view>

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// "Add chapter here": a chapter at `menu_time_ms`, the time stored at the
// right click (`add_chapter_here`, clamped to the timeline); closes.
void chapter_lane_menu(app::EditorState& editor, const double& menu_time_ms);

// "Rename" (the chapter selected, the sidebar on its Chapters section, no
// step) and "Remove chapter" (`remove_chapter`, one step); each closes.
void chapter_marker_menu(app::EditorState& editor, std::string_view chapter_id);

}  // namespace kr::studio
