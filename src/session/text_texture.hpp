#pragma once
// Text pictures (titles, captions, key caps) on their way to the GPU.

#include <cstdint>
#include <string_view>

#include "core/result.hpp"
#include "render/gpu.hpp"
#include "render/text/raster.hpp"
#include "render/texture.hpp"

namespace kr::session {

// A rendered text picture as a texture, with the size in output pixels it is
// to be drawn at. The texture may be smaller than that size when the picture
// was larger than the GPU's texture limit.
struct TextTexture {
  render::GpuImage image;
  std::uint32_t width = 0;   // the picture's size as rendered
  std::uint32_t height = 0;
};

// Uploads `image` as a texture labelled `label`, scaled down first when a
// side exceeds the GPU's largest texture. Fails when the GPU refuses it.
Result<TextTexture> upload_text_image(const render::Gpu& gpu, render::TextImage image, std::string_view label);

}  // namespace kr::session
