#pragma once
// The photo browser's grid of search results: a picture tile per photo,
// the current background photo outlined, the one being fetched under the
// download ring; a click on another tile picks that photo.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/progress_cell.hpp"
#include "library/photos/photo.hpp"

namespace kr::studio {

// The columns and the gap between tiles (both ways) the browser lays out.
inline constexpr int kPhotoGridColumns = 3;
inline constexpr float kPhotoGridSpacing = 8;

// The side of a tile when `columns` tiles and the gaps between them share
// `available_width`: floor((width - (columns - 1) * 8) / columns), so
// floor((width - 16) / 3) for the browser's three; at least 1.
float photo_tile_side(float available_width, int columns = kPhotoGridColumns);

// What the grid reads of the browser's state; the browser owns all of it.
struct PhotoGridState {
  std::span<const library::Photo> photos;   // in the order shown
  const library::ThumbnailTable& thumbnails;  // photo id to thumbnail file
  std::optional<std::string_view> downloading_id;  // the photo being fetched
  // The fetch's progress: -1 until the size is known, then the fraction
  // done; read only for the tile being fetched. None counts as -1.
  const core::ProgressCell* progress = nullptr;
};

// The label of a photo's tile: "Downloading…" for the photo being fetched,
// else "Photo by " and the photo's author (nothing after the space without
// one). The tile shows it while it has no picture and as its hover text
// (`ui::tile_caption` and `ui::tile_hover_text` of it).
std::string photo_tile_label(const library::Photo& photo, std::optional<std::string_view> downloading_id);

// Draws a `ui::image_tile` `tile_side` points wide per photo at the cursor,
// `columns` to a row (fewer than 1 counts as 1), `kPhotoGridSpacing` apart
// both ways. A tile shows its thumbnail from `state.thumbnails` (the
// placeholder with its label until the file is there) and is selected when
// `current_photo_id` is the photo's id. The tile of the photo being fetched
// carries `ui::paint_progress_ring` (the spinner while the progress is below
// 0, else the arc and percentage of min(progress, 1)) and ignores clicks.
// Returns a copy of the photo whose unselected tile was clicked in this
// frame (the later tile when there were two), else none; the browser then
// fetches it, unless a fetch runs already. Tiles are told apart by their
// place in the list. Keeps no state.
std::optional<library::Photo> photo_grid(const PhotoGridState& state, std::optional<std::string_view> current_photo_id,
                                         float tile_side, int columns = kPhotoGridColumns);

}  // namespace kr::studio
