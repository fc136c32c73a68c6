#pragma once
// Draws the rows of a timeline context menu (app/timeline/menu_row.hpp)
// inside the open menu: plain and check rows, separators, the lane-move rows
// of an item, the 11-point muted note and the submenu rows. The clip row's
// menu and the lanes' menus all draw through here. GUI thread, inside an
// open menu.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "project/document/project.hpp"
#include "app/timeline/lane_menu_actions.hpp"
#include "app/timeline/menu_row.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// What a menu's rows do besides their actions: `submenu` draws the rows of
// a submenu row's submenu (called inside the open submenu) and the
// Transition row (called in the row's place), with the row's kind;
// `lane_moves` draws the lane-move rows with the row's `enabled`.
struct TimelineMenuParts {
  std::function<void(app::TimelineMenuRowKind)> submenu;
  std::function<void(bool can_move_up)> lane_moves;
};

// Draws one row; true when a Button or Check row was clicked.
bool timeline_menu_row(app::TimelineMenuRowKind kind, const std::string& label, bool enabled,
                       std::string_view hover_text, bool checked, const TimelineMenuParts& parts);
// Makes the menu at least 160 points wide, and closes it.
void widen_timeline_menu();
void close_timeline_menu();

// Draws `rows` top to bottom, at least 160 points wide. A clicked row runs
// `act` with its action, and the menu closes when `act` says so.
template <class Action>
void draw_timeline_menu_rows(const std::vector<app::TimelineMenuRow<Action>>& rows,
                             const std::type_identity_t<std::function<bool(Action)>>& act,
                             const TimelineMenuParts& parts) {
  if (rows.empty()) return;
  widen_timeline_menu();
  for (const app::TimelineMenuRow<Action>& row : rows) {
    if (timeline_menu_row(row.kind, row.label, row.enabled, row.hover_text, row.checked, parts) && act(row.action))
      close_timeline_menu();
  }
}

// A lane's menu: every action closes the menu, and the lane-move rows act
// on the lane item `key` (`layer_move_menu_items`, "Move to layer above"
// enabled by the row's `enabled`).
void draw_lane_menu_rows(app::EditorState& editor, const std::vector<app::LaneMenuRow>& rows, std::string_view key,
                         const std::function<void(app::LaneMenuAction)>& act,
                         const std::function<void(app::TimelineMenuRowKind)>& submenu);

}  // namespace kr::studio
