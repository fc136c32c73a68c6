#pragma once
// Resampling of 8-bit pictures to another size.

#include <cstdint>
#include <span>
#include <vector>

namespace kr::render {

// Resamples a picture of `channels` interleaved 8-bit samples a pixel (rows
// top to bottom, no padding) to `new_width` × `new_height` with a separable
// triangle (linear) filter. When a side shrinks, the filter's support widens
// by the reduction factor, so every source pixel contributes and nothing
// aliases. Each channel is filtered on its own (straight alpha stays
// straight).
// Expects: all sides at least 1, 1 <= channels <= 4 and
// pixels.size() == width × height × channels.
std::vector<std::uint8_t> resize_triangle(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                          std::uint32_t height, unsigned channels, std::uint32_t new_width,
                                          std::uint32_t new_height);

// The same with a three-lobe Lanczos filter: sharper than the triangle for
// small icons made from a large one, at three times the taps. Its negative
// lobes can ring at hard edges; samples are clamped to 0..255.
std::vector<std::uint8_t> resize_lanczos3(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                          std::uint32_t height, unsigned channels, std::uint32_t new_width,
                                          std::uint32_t new_height);

}  // namespace kr::render
