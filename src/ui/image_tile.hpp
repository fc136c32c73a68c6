#pragma once
// The square picture tile of the panels' grids (wallpapers, photos, covers):
// the picture cropped to fill the square, or while it loads (or when it
// cannot be shown) a placeholder with its name; outlined when selected or
// under the pointer, with the picture's name as hover text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ui/widgets.hpp"

namespace kr::ui {

// The part of a texture that fills an area of another shape, cut evenly off
// both sides of the longer direction (a cover crop), as texture coordinates.
struct TextureCrop {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  friend bool operator==(const TextureCrop&, const TextureCrop&) = default;
};
// The whole texture when a size is not positive.
TextureCrop centred_crop(float area_width, float area_height, float texture_width, float texture_height);

// A square `side` points wide at the cursor that senses clicks and hover.
// With `image`, the picture comes from `image_texture(*image, side)`; while
// it loads, when it failed or without a path, the square is filled with
// surface 1 and shows `tile_caption(label)` at 9 points. `selected` draws a
// 2-point accent outline just outside the square; an unselected tile under
// the pointer a 1.5-point muted one on its edge. Hovering shows
// `tile_hover_text(label)`. The id comes from `label` (push an id for two
// tiles of one label in one window). Returns the square's response.
Response image_tile(const std::optional<std::filesystem::path>& image, std::string_view label, float side,
                    bool selected);

// What follows the label's last "/" (the whole label without one).
std::string_view tile_caption(std::string_view label);
// The caption with every trailing ".jpg" taken off, then every trailing
// ".png", and each "-" made a space: "neon/deep-blue.jpg" gives "deep blue".
std::string tile_hover_text(std::string_view label);

}  // namespace kr::ui
