#include "platform/i420.hpp"

#include <cstring>

namespace kr::platform {
namespace {

// BT.709 with limited range, in units of 1/65536: luma
// 16 + 219/255 × (0.2126 R + 0.7152 G + 0.0722 B), chroma
// 128 + 224/255 × (B - Y) / 1.8556 and 128 + 224/255 × (R - Y) / 1.5748.
// Each chroma row sums to 0, so that grey has no colour.
constexpr std::int32_t kYr = 11966, kYg = 40254, kYb = 4064;
constexpr std::int32_t kUr = -6596, kUg = -22188, kUb = 28784;
constexpr std::int32_t kVr = 28784, kVg = -26145, kVb = -2639;
constexpr std::int32_t kYOffset = (16 << 16) + (1 << 15);
// Chroma comes from the sum of four pixels: two more bits.
constexpr std::int32_t kCOffset = (128 << 18) + (1 << 17);

// Pixels read as whole little-endian words (blue lowest), which keeps the
// loops free of interleaved loads; the type may alias the caller's bytes.
#if defined(__GNUC__)
using Pixel = std::uint32_t __attribute__((may_alias));
#else
using Pixel = std::uint32_t;
#endif

inline std::int32_t red(std::uint32_t p) { return std::int32_t((p >> 16) & 0xff); }
inline std::int32_t green(std::uint32_t p) { return std::int32_t((p >> 8) & 0xff); }
inline std::int32_t blue(std::uint32_t p) { return std::int32_t(p & 0xff); }

inline std::uint8_t luma(std::int32_t r, std::int32_t g, std::int32_t b) {
  return static_cast<std::uint8_t>((kYr * r + kYg * g + kYb * b + kYOffset) >> 16);
}

// The conversion is the grab's hot loop (a 1080p frame is two million
// pixels, sixty times a second): GCC builds it vectorised, once for AVX2 and
// once for the baseline, and picks at load time.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define KR_VECTOR_LOOP __attribute__((target_clones("avx2", "default"), optimize("O3")))
#else
#define KR_VECTOR_LOOP
#endif

// One pair of rows: the luma of both and the chroma of their 2 × 2 blocks.
KR_VECTOR_LOOP void convert_row_pair(const Pixel* __restrict top, const Pixel* __restrict bottom, std::uint32_t width,
                                     std::uint8_t* __restrict y_top, std::uint8_t* __restrict y_bottom,
                                     std::uint8_t* __restrict u, std::uint8_t* __restrict v) {
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::uint32_t t = top[x], b = bottom[x];
    y_top[x] = luma(red(t), green(t), blue(t));
    y_bottom[x] = luma(red(b), green(b), blue(b));
  }
  for (std::uint32_t i = 0; i < width / 2; ++i) {
    const std::uint32_t p0 = top[2 * i], p1 = top[2 * i + 1], p2 = bottom[2 * i], p3 = bottom[2 * i + 1];
    const std::int32_t r = red(p0) + red(p1) + red(p2) + red(p3);
    const std::int32_t g = green(p0) + green(p1) + green(p2) + green(p3);
    const std::int32_t b = blue(p0) + blue(p1) + blue(p2) + blue(p3);
    u[i] = static_cast<std::uint8_t>((kUr * r + kUg * g + kUb * b + kCOffset) >> 18);
    v[i] = static_cast<std::uint8_t>((kVr * r + kVg * g + kVb * b + kCOffset) >> 18);
  }
}

}  // namespace

void convert_bgrx_to_i420(const std::byte* pixels, std::size_t stride, std::uint32_t width, std::uint32_t height,
                          std::span<std::byte> frame) {
  if (frame.size() < i420_frame_bytes(width, height)) return;
  auto* out = reinterpret_cast<std::uint8_t*>(frame.data());
  // Rows of whole words: the screen's images are, and so is every caller's.
  const auto* in = reinterpret_cast<const Pixel*>(pixels);
  const std::size_t words = stride / 4;
  const std::size_t luma_bytes = std::size_t(width) * height;
  const std::size_t chroma_width = width / 2;
  std::uint8_t* u = out + luma_bytes;
  std::uint8_t* v = u + luma_bytes / 4;
  for (std::uint32_t row = 0; row + 1 < height; row += 2) {
    convert_row_pair(in + row * words, in + (row + 1) * words, width, out + std::size_t(row) * width,
                     out + std::size_t(row + 1) * width, u + (row / 2) * chroma_width, v + (row / 2) * chroma_width);
  }
}

void fill_i420_black(std::span<std::byte> frame, std::uint32_t width, std::uint32_t height) {
  const std::size_t luma_bytes = std::size_t(width) * height;
  if (frame.size() < i420_frame_bytes(width, height)) return;
  std::memset(frame.data(), 16, luma_bytes);
  std::memset(frame.data() + luma_bytes, 128, luma_bytes / 2);
}

Yuv bt709_limited(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const std::int32_t r = red, g = green, b = blue;
  return {luma(r, g, b), static_cast<std::uint8_t>((kUr * 4 * r + kUg * 4 * g + kUb * 4 * b + kCOffset) >> 18),
          static_cast<std::uint8_t>((kVr * 4 * r + kVg * 4 * g + kVb * 4 * b + kCOffset) >> 18)};
}

}  // namespace kr::platform
