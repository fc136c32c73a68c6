#pragma once
// The photo browser's search row: a "Search" button and the search field.

#include <string>

namespace kr::studio {

// Draws a `ui::secondary_button` "Search" and, beside it across the rest of
// the available width, a `ui::text_field` over `query` ("Search photos"
// while empty), on one row 36 points high; the text is edited in place and
// neither trimmed nor checked. True when the user asked for a search in this
// frame: the button was clicked, or Enter left the field (leaving it with the
// pointer or Tab does not count). The browser then searches for page 1.
// Keeps no state; the field's identity is the address of `query`.
bool photo_search_row(std::string& query);

}  // namespace kr::studio
