#pragma once
// The rows of one category of the program's background-music assets in the
// audio panel: a tick before the project's music, and a heart at the right
// end that keeps the asset among the user's favourite music.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "library/music/music_library.hpp"

namespace kr::studio {

// Draws, for each of `asset_names` ("<category>/<file>", as
// `session::list_background_audio` gives them) that starts with `category`
// and "/", in list order, a `ui::check_menu_item` (24 points high) across
// the available width with the asset's `session::asset_display_title` (cut
// with "…" before the heart), ticked when `chosen_asset` (the project's
// background music) has the same `session::asset_base_name`. At the right
// end of the row, a 22-point heart square centred 14 points left of the
// available width's right edge, clipped to it: the filled heart in the
// accent colour for a favourite (a favourite has the id "library:" + the
// asset's base name), the outline in the text colour for any other asset
// only while the pointer is over the square; the hover texts "Remove from
// favorites" and "Add to favorites", the pointing hand. A click on the heart
// calls `library::set_music_favorite` for `library::library_asset_track` of
// the asset (on unless it was a favourite), which saves the library file;
// it is not a click on the row. Returns the name of the asset whose unticked
// row was clicked in this frame, else none (a click on a ticked row does
// nothing); the audio panel then makes it the background music. Rows are
// told apart by the asset's name. Keeps no state.
std::optional<std::string> library_track_rows(std::span<const std::string> asset_names, std::string_view category,
                                              std::optional<std::string_view> chosen_asset, library::Library& library);

}  // namespace kr::studio
