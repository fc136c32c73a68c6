#pragma once
// The context menus of the timeline's mask row and zoom row, without
// drawing (the clip row's menu is the clip menu, clip_menu_actions.hpp).
// Each acts at the time stored at the right click and starts editor
// commands; the menus that draw them are studio/timeline/menus/row_menus.hpp.
// GUI thread; nothing fails.

#include <string_view>
#include <vector>

#include "project/document/project.hpp"
#include "app/timeline/lane_menu_actions.hpp"

namespace kr::app {

struct EditorState;

// The kinds of `TimelineMenuTarget` of these menus (no id).
inline constexpr std::string_view kMaskRowMenu = "mask-row";
inline constexpr std::string_view kZoomRowMenu = "zoom-row";

// "Add mask here": the playhead, and the audio player's position with it,
// moves to `menu_time_ms` brought into [0, timeline end] (playback neither
// started nor stopped), then `add_blur_mask` runs there with its own
// refusals and notices; the playhead stays also when it refuses.
void add_mask_here(EditorState& editor, double menu_time_ms);

// The rows of the zoom row's menu: "Add zoom here", "Add chapter here",
// "Auto zooms" (with its hover text), "Remove all zooms" (enabled while the
// first scene has a zoom).
std::vector<LaneMenuRow> zoom_row_menu_rows(const EditorState& editor);

// Runs `action` of the zoom row's menu opened at `menu_time_ms`:
//  - AddZoom: `add_zoom_at` at the source time shown there (0 where none).
//  - AddChapter: `add_chapter_here` there, as on the chapter lane.
//  - AutoZooms: `replace_with_auto_zooms`. RemoveAllZooms: `remove_all_zooms`.
void run_zoom_row_menu_action(EditorState& editor, double menu_time_ms, LaneMenuAction action);

// Lets the selected zoom go and, in one step, replaces every zoom of the
// first scene with the automatic ones made from the recording's clicks (and
// key presses unless the project's zoom-on-typing setting is off) at level
// 2; "Generated automatic zooms", also when none were made.
void replace_with_auto_zooms(EditorState& editor);

// Lets the selected zoom go and empties the first scene's zooms in one
// step; "Removed all zooms".
void remove_all_zooms(EditorState& editor);

}  // namespace kr::app
