#pragma once
// Baseline JPEG encoding of 8-bit RGB pictures.

#include <cstdint>
#include <span>
#include <string>

#include "core/result.hpp"
#include "render/image.hpp"

namespace kr::render {

// Encodes an 8-bit RGB picture (rows top to bottom, 3 × width bytes a row) as
// a baseline JFIF file: libjpeg's standard quantisation tables scaled for
// `quality` (1 to 100), all three components at full resolution (no chroma
// subsampling) and the standard Huffman tables.
// Expects rgb.size() == 3 × width × height; a picture with no pixels, or
// sides beyond JPEG's limit of 65,500, fails with Decode.
Result<std::string, ImageError> encode_jpeg_rgb(std::span<const std::uint8_t> rgb, std::uint32_t width,
                                                std::uint32_t height, int quality);

}  // namespace kr::render
