#pragma once
// Image files (PNG, JPEG, WebP) decoded into premultiplied RGBA textures.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/result.hpp"
#include "render/gpu.hpp"
#include "render/texture.hpp"

namespace kr::render {

// Why a picture could not be made.
struct ImageError {
  enum class Kind {
    Io,        // the file could not be read; `io` holds the system's error
    Decode,    // not a picture in a supported format, or a damaged one
    TooLarge,  // the header declares more pixels than may be allocated
    Gpu,       // the texture could not be created
  };
  Kind kind = Kind::Decode;
  std::string message;  // a complete sentence
  std::error_code io;   // set for Io

  const std::string& text() const { return message; }
};

// A decoded picture: 8-bit RGBA, rows top to bottom, 4 × width bytes a row.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Refused before any pixel memory is allocated.
struct ImageLimits {
  std::uint32_t max_side = 16384;         // the GPU's largest texture side
  std::uint64_t max_pixels = 100'000'000;  // about 100 megapixels
};

// Decodes PNG, JPEG or WebP bytes (the format recognised from the content),
// whatever their colour type and depth, into straight-alpha RGBA8. The size
// in the header is checked against `limits` before the pixels are allocated.
Result<RgbaImage, ImageError> decode_image_rgba(std::span<const std::uint8_t> bytes,
                                                const ImageLimits& limits = {});

// Decodes `bytes`, premultiplies them and uploads them as a texture with the
// given label. Pictures larger than the GPU's texture limit are refused.
Result<GpuImage, ImageError> image_texture_from_bytes(const Gpu& gpu, std::span<const std::uint8_t> bytes,
                                                      std::string_view label);

// Reads the whole file, then `image_texture_from_bytes` with the path as label.
Result<GpuImage, ImageError> load_image_rgba(const Gpu& gpu, const std::filesystem::path& path);

}  // namespace kr::render
