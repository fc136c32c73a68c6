#pragma once
// The Jamendo tab's search row of the music panel: a square search button
// and the query field.

#include <string>

namespace kr::studio {

// Draws, in a strip 38 points high across the available width, a 38-point
// square search button (corners of radius 4, the control colour (surface 2)
// or the hovered-control colour (surface 3) under the pointer, a 1-point
// outline in the field border colour (surface 4), the magnifier in the text
// colour in its middle 16 points, the pointing hand and the hover text
// "Search" under the pointer) and beside it a `ui::text_field` over `query`
// ("Search Jamendo music" while empty). The text is edited in place and
// neither trimmed nor checked: an empty query searches like any other.
// True when the user asked to search in this frame: the button was clicked
// with the primary button, or activated with Space or Enter while it has the
// keyboard focus (Tab reaches it before the field), or Enter left the field.
// Keeps no state beyond the toolkit's focus; the field's identity is the
// address of `query`.
bool jamendo_search_row(std::string& query);

}  // namespace kr::studio
