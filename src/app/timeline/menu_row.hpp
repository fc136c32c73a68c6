#pragma once
// One row of a timeline context menu as the menu rules list it (the clip
// row's menu, app/timeline/clip_menu_actions.hpp, and the lanes' menus,
// app/timeline/lane_menu_actions.hpp): the studio draws every such list
// with one drawer (studio/timeline/menus/timeline_menu_rows.hpp).

#include <cstdint>
#include <string>
#include <string_view>

namespace kr::app {

enum class TimelineMenuRowKind : std::uint8_t {
  Button,      // a plain row
  Check,       // a row with a tick in front when `checked`, flipped by a click
  Separator,
  LaneMoves,   // the two "Move to layer" rows; `enabled`: the item can move up
  Note,        // an inert note in small muted text
  Transition,  // the slice's transition submenu, which draws its own row
  Volume,      // the "Volume" submenu
  FadeIn,      // the "Fade in" submenu of a music clip
  FadeOut,     // the "Fade out" submenu
  Speed,       // the "Speed (N×)" submenu of a clip
  ZoomLevel,   // the "Zoom level (N×)" submenu of a zoom
};

// A row whose click runs an `Action` of its menu (the menu's enum, whose
// `None` a row without an action keeps).
template <class Action>
struct TimelineMenuRow {
  TimelineMenuRowKind kind = TimelineMenuRowKind::Button;
  std::string label;
  Action action = Action::None;
  bool enabled = true;
  std::string_view hover_text;
  bool checked = false;
};

}  // namespace kr::app
