#pragma once
// PNG files made by hand for tests of what readers do with the size a header
// declares, before any pixel is read.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kr::render::testing {

// The CRC-32 that PNG chunks carry.
inline std::uint32_t png_crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void put_be32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Makes the PNG `png` (its IHDR chunk first, as every PNG has it) declare
// `width` × `height`, with the chunk's checksum renewed.
inline void claim_png_size(std::vector<std::uint8_t>& png, std::uint32_t width, std::uint32_t height) {
  put_be32(&png[16], width);
  put_be32(&png[20], height);
  put_be32(&png[29], png_crc32(&png[12], 17));
}

// A PNG signature and IHDR chunk declaring `width` × `height`, and nothing else.
inline std::vector<std::uint8_t> png_header_only(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  out.resize(out.size() + 13 + 4);
  out[24] = 8;  // bit depth
  out[25] = 6;  // RGBA
  claim_png_size(out, width, height);
  return out;
}

}  // namespace kr::render::testing
