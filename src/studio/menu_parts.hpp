#pragma once
// Small drawing helpers the start screen's cards and the editor's menus and
// dialogs share: a click area placed anywhere, and text at a size and colour.
// (The pop-up menus' rows and the action cards are in ui/picker_widgets.hpp.)

#include <string_view>

#include <imgui.h>

#include "ui/widgets.hpp"

namespace kr::studio {

// A click-sensing area over [min, max] that takes no room in the layout.
// Submit the smaller of two overlapping areas first: it then takes the
// pointer and its clicks, and the larger one sees neither. A primary click
// only (ui/hit_area.hpp): a press dragged past the threshold is no click.
ui::Response sense_area(ImGuiID id, ImVec2 min, ImVec2 max);

// Text at `points` with its top left corner at `at`; wraps at `wrap_width`
// when that is above 0.
void draw_text(ImDrawList* painter, ImVec2 at, float points, ImU32 colour, std::string_view text,
               float wrap_width = 0);
// How many lines `text` takes at `points` wrapped at `wrap_width`.
int text_line_count(float points, std::string_view text, float wrap_width);

}  // namespace kr::studio
