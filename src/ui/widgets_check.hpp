#pragma once
// Menu rows with a tick in front of the chosen one, and the round checkbox of
// dialogs. The menu rows change nothing themselves: the caller reads the
// click and applies the choice.

#include <string>
#include <string_view>

#include "ui/widgets.hpp"

namespace kr::ui {

// A full-width row at least (label + 44) by 24: a tick 15 points in when
// checked, the 14-point label 30 points in (checked or not, so labels line
// up). Faint and inert in a disabled layout.
Response check_menu_item(bool checked, std::string_view label);
// The same, for a label the caller hands over.
Response check_menu_item_string(bool checked, std::string label);
// The same, for a label the caller keeps.
Response check_menu_item_ref(bool checked, const std::string& label);

// A plain menu row: a `check_menu_item` that is never ticked, faint and inert
// unless `enabled`. `hover_text` (when not empty) shows while the pointer is
// over it, also while it is disabled. Like the check rows it leaves its menu
// open; the caller closes the menu where its click should.
Response menu_row(std::string_view label, bool enabled = true, std::string_view hover_text = {});

// A menu row that opens the submenu `label` (the toolkit's submenu: it opens
// while the pointer rests on the row or on a click, with its arrow at the
// right), its label drawn as the other menu rows draw theirs: 14 points, 30
// points in, on a row as high. Returns whether the submenu is open; then the
// caller draws its rows and calls `end_submenu_row`.
bool begin_submenu_row(std::string_view label);
void end_submenu_row();

// A filled (on) or hollow (off) circle before a wrapped label; a click flips
// `value` and marks the response changed. At least 20 high.
Response round_checkbox(bool& value, std::string_view label);

}  // namespace kr::ui
