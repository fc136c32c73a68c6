#pragma once
// Image files (PNG, JPEG, WebP) decoded into premultiplied RGBA textures.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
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
    Encode,    // the pixels could not be encoded (a size that does not match them)
  };
  Kind kind = Kind::Decode;
  std::string message;  // a complete sentence
  std::error_code io;   // set for Io

  const std::string& text() const { return message; }
};

// An allocator that leaves new elements uninitialised: a picture's memory is
// then committed page by page as the decoder writes it, so a file that
// declares a huge size and fails early costs only what was decoded.
template <class T>
struct UninitializedAllocator {
  using value_type = T;

  UninitializedAllocator() = default;
  template <class U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
  // Default-initialises (for bytes: leaves as they are) instead of zeroing.
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const UninitializedAllocator&, const UninitializedAllocator&) { return true; }
};

// Pixel bytes whose `resize` does not write them.
using PixelBytes = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

// A decoded picture: 8-bit RGBA, rows top to bottom, 4 × width bytes a row.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PixelBytes pixels;
};

// Refused before any pixel memory is allocated.
struct ImageLimits {
  std::uint32_t max_side = 16384;         // the GPU's largest texture side
  std::uint64_t max_pixels = 100'000'000;  // about 100 megapixels
};

// Decodes PNG, JPEG or WebP bytes (the format recognised from the content),
// whatever their colour type and depth, into straight-alpha RGBA8. The size
// in the header is checked against `limits` before the pixels are allocated.
// Damaged data fails with `Decode`, also where the decoder could carry on
// with made-up pixels (a JPEG that ends early or holds bad codes).
Result<RgbaImage, ImageError> decode_image_rgba(std::span<const std::uint8_t> bytes,
                                                const ImageLimits& limits = {});

// Encodes straight-alpha RGBA8 pixels (rows top to bottom, 4 × width bytes a
// row) as an 8-bit RGBA PNG, not interlaced, at a fast compression level.
// Fails with `Encode` when `rgba` does not hold exactly width × height × 4
// bytes, when a side is 0 or larger than PNG allows, or when libpng refuses.
Result<std::vector<std::uint8_t>, ImageError> encode_png_rgba(std::span<const std::uint8_t> rgba,
                                                              std::uint32_t width, std::uint32_t height);

// Decodes `bytes`, premultiplies them and uploads them as a texture with the
// given label. Pictures larger than the GPU's texture limit are refused.
Result<GpuImage, ImageError> image_texture_from_bytes(const Gpu& gpu, std::span<const std::uint8_t> bytes,
                                                      std::string_view label);

// Reads the whole file and decodes it as `decode_image_rgba`. Errors: Io
// "The file <path> could not be read: <reason>."; those of decoding.
Result<RgbaImage, ImageError> read_image_file(const std::filesystem::path& path, const ImageLimits& limits = {});

// Reads the whole file, then `image_texture_from_bytes` with the path as label.
Result<GpuImage, ImageError> load_image_rgba(const Gpu& gpu, const std::filesystem::path& path);

}  // namespace kr::render
