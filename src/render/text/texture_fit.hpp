#pragma once
// Keeping text pictures within the GPU's texture size limit.

#include <cstdint>

#include "render/text/raster.hpp"

namespace kr::render {

// A text picture ready for upload, with the size it is to be placed at.
struct FittedTextImage {
  TextImage image;                  // at most the limit wide and high
  std::uint32_t layout_width = 1;   // the picture's size before any scaling:
  std::uint32_t layout_height = 1;  // place the texture at this size
  bool scaled = false;
};

// Returns `image` unchanged when both sides are within `max_dimension` (or
// when the limit is 0, meaning none). Otherwise scales it down, keeping its
// aspect, until its longer side equals the limit (each side at least 1), by
// area averaging of the premultiplied pixels, and logs a warning (target
// "kr_render::text"). A long unbroken title thus still shows, a little
// softer, instead of failing its upload.
FittedTextImage fit_texture_limit(TextImage image, std::uint32_t max_dimension);

}  // namespace kr::render
