#pragma once
// Small drawing parts the start screen's and the editor's menus share: section
// titles, status lines and separators of a pop-up menu, the recording
// countdown row, the start screen's large action card, and the two helpers
// under them (a click area placed anywhere, text at a size and colour).

#include <cstdint>
#include <string_view>

#include <imgui.h>

#include "studio/shell_paint.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {

// A section title; a separator is drawn above every title but the first,
// with a gap of 2 points on each side of the title.
void menu_section_header(std::string_view title, bool first);
// A line of plain text in the menu that cannot be chosen.
void menu_status_line(std::string_view text);
// A thin line across the menu.
void menu_separator();

// The countdown choices "Off", "3s", "5s", "10s" for 0, 3000, 5000 and 10000
// milliseconds in a row, the current one selected (its text in
// `selected_text`, the others' in `other_text`; fills come from the style's
// header colours); a click stores the choice's value in `countdown_ms` at
// once. True when it changed.
bool countdown_choices(std::uint64_t& countdown_ms, ImU32 selected_text, ImU32 other_text);

// The start screen's large card: an icon, a title and a description, about
// 280 by 64 points; gives the toolkit's response (read its click).
ui::Response home_action_card(ui::IconKind icon, std::string_view title, std::string_view description);

// A click-sensing area over [min, max] that takes no room in the layout.
// Submit the smaller of two overlapping areas first: it then takes the
// pointer and its clicks, and the larger one sees neither.
ui::Response sense_area(ImGuiID id, ImVec2 min, ImVec2 max);

// Text at `points` with its top left corner at `at`; wraps at `wrap_width`
// when that is above 0.
void draw_text(ImDrawList* painter, ImVec2 at, float points, ImU32 colour, std::string_view text,
               float wrap_width = 0);
// How many lines `text` takes at `points` wrapped at `wrap_width`.
int text_line_count(float points, std::string_view text, float wrap_width);

}  // namespace kr::studio
