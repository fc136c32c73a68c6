#pragma once
// The rows of a lane menu (app/timeline/lane_menu_actions.hpp) as one line,
// for the tests of the menus' rows.

#include <string>
#include <vector>

#include "app/timeline/lane_menu_actions.hpp"

namespace kr::app::testing {

// Labels joined by " | ": a separator as "-", a disabled row marked "~", a
// ticked one "*", a row with hover text followed by "(" its text ")", the
// lane moves as "[moves]" ("~[moves]" when the item cannot move up), the note as "[note]", submenus in brackets.
inline std::string lane_menu_text(const std::vector<LaneMenuRow>& rows) {
  std::string text;
  for (const LaneMenuRow& row : rows) {
    if (!text.empty()) text += " | ";
    switch (row.kind) {
      case TimelineMenuRowKind::Separator: text += "-"; break;
      case TimelineMenuRowKind::LaneMoves: text += row.enabled ? "[moves]" : "~[moves]"; break;
      case TimelineMenuRowKind::Note: text += "[note]"; break;
      case TimelineMenuRowKind::Transition: text += "[transition]"; break;
      case TimelineMenuRowKind::Volume:
      case TimelineMenuRowKind::FadeIn:
      case TimelineMenuRowKind::FadeOut:
      case TimelineMenuRowKind::Speed:
      case TimelineMenuRowKind::ZoomLevel: text += "[" + row.label + "]"; break;
      case TimelineMenuRowKind::Button:
      case TimelineMenuRowKind::Check:
        text += (row.enabled ? "" : "~") + std::string(row.checked ? "*" : "") + row.label;
        if (!row.hover_text.empty()) text += "(" + std::string(row.hover_text) + ")";
        break;
    }
  }
  return text;
}

}  // namespace kr::app::testing
