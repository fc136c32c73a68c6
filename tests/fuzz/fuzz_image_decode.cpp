// libraries: core render
// The PNG, JPEG and WebP decoders on arbitrary bytes: they never crash, never
// allocate past the limits, and every picture they accept has 4 bytes a pixel.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "render/image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kr::render::ImageLimits limits;
  limits.max_side = 4096;
  limits.max_pixels = 4'000'000;
  auto image = kr::render::decode_image_rgba(std::span<const std::uint8_t>(data, size), limits);
  if (!image) return 0;
  if (image->width == 0 || image->height == 0 || image->width > limits.max_side ||
      image->pixels.size() != 4ull * image->width * image->height)
    std::abort();
  return 0;
}
