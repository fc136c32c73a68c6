#pragma once
// The picture format of grabbed frames: I420 (planar YUV 4:2:0, a full-size
// luma plane, then the blue and the red chroma planes at half width and half
// height), BT.709 matrix, limited range (luma 16..235, chroma 16..240), as
// the recording's H.264 video is tagged. Converting on the grab side hands
// the encoder 1.5 bytes a pixel instead of 4 and spares it the conversion.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kr::platform {

// The bytes of an I420 frame of `width` × `height` pixels (both even).
constexpr std::size_t i420_frame_bytes(std::uint32_t width, std::uint32_t height) {
  return std::size_t(width) * height * 3 / 2;
}

// Converts a `width` × `height` picture of blue, green, red and a fourth
// ignored byte per pixel, rows `stride` bytes apart (both `pixels` and
// `stride` multiples of 4), into the I420 frame
// `frame` (`i420_frame_bytes` long). Both sides must be even. Each chroma
// sample is taken from the mean of its 2 × 2 pixels.
void convert_bgrx_to_i420(const std::byte* pixels, std::size_t stride, std::uint32_t width, std::uint32_t height,
                          std::span<std::byte> frame);

// Makes the I420 frame `frame` (of `width` × `height` pixels) black.
void fill_i420_black(std::span<std::byte> frame, std::uint32_t width, std::uint32_t height);

// The limited-range BT.709 values of one colour, as the conversion gives
// them for a 2 × 2 block of it.
struct Yuv {
  std::uint8_t y = 16, u = 128, v = 128;
  friend bool operator==(const Yuv&, const Yuv&) = default;
};
Yuv bt709_limited(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace kr::platform
