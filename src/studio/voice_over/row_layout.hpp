#pragma once
// Pieces the inspector's command rows share: a button that may be disabled
// and keeps its hover text, and a label standing beside buttons.

#include <string_view>

#include <imgui.h>

#include "ui/widgets.hpp"

namespace kr::studio {

// A secondary button, drawn disabled (greyed, no clicks) unless `enabled`;
// `hover_text` shows in either state (none when empty).
ui::Response enabled_button(bool enabled, std::string_view label, std::string_view hover_text);
// The same with the filled primary look.
ui::Response enabled_primary_button(bool enabled, std::string_view label, std::string_view hover_text);

// `text` at `points` in `colour`, centred in the height of a button row.
void row_label(std::string_view text, float points, ImU32 colour);

}  // namespace kr::studio
