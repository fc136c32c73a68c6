#pragma once
// Frames for the encoder in its own pixel format: planar YUV 4:2:0 with the
// BT.709 matrix at limited range, made on the GPU from the compositor's
// RGBA target, so that 1.5 bytes a pixel leave the GPU instead of 4 and the
// encoder converts nothing.
//
// The planes lie in one RGBA8 texture of width / 4 × height × 3 / 2 texels
// whose bytes, row after row, are the Y plane (height rows of width bytes),
// then the U plane, then the V plane (each height / 2 rows of width / 2
// bytes): read back whole, the texture is the frame as ffmpeg's "yuv420p"
// takes it. Colour is taken as stored (premultiplied, alpha ignored), as
// ffmpeg takes an RGBA frame; each chroma sample is the mean of the 2 × 2
// pixels it covers.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kr::render {

// True when a width × height frame fits the packed layout: the width a
// multiple of 8 and the height a multiple of 4, both above 0.
bool yuv420_convertible(std::uint32_t width, std::uint32_t height);

// The bytes of one such frame: width × height × 3 / 2.
std::uint64_t yuv420_frame_bytes(std::uint32_t width, std::uint32_t height);

// The shader stages of the conversion: a triangle over the packed texture
// (its viewport limited to the rows of one stage), reading the frame from
// texture unit 1 with texelFetch; uniform location 0 holds the frame's size
// (ivec2). The luma stage draws the Y rows, the chroma stage the U and V
// rows.
extern const char* const kYuv420VertexShader;
extern const char* const kYuv420LumaShader;
extern const char* const kYuv420ChromaShader;

// A frame of planar YUV 4:2:0 made of a picture's planes in memory with a
// band of rows replaced: the planes of a width × height frame (as
// `yuv420p`), and luma rows [top, bottom) (multiples of 4; none when equal)
// with their chroma rows as drawn over them, held whole in `rows`: the Y
// rows, then the U rows [top / 2, bottom / 2), then the V rows.
struct Yuv420MemoryFrame {
  std::shared_ptr<const std::uint8_t[]> planes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t top = 0;
  std::uint32_t bottom = 0;
  std::vector<std::uint8_t> rows;
};

// The bytes of such a frame in order, as pieces that point into its planes
// and its rows (at most nine): what an encoder taking "yuv420p" reads.
std::vector<std::span<const std::uint8_t>> yuv420_pieces(const Yuv420MemoryFrame& frame);

// The same conversion on the processor, for comparing: `rgba` holds width ×
// height pixels, rows top to bottom; the result is `yuv420_frame_bytes` long.
// Values are rounded to the nearest level. The size must be convertible.
std::vector<std::uint8_t> rgba_to_yuv420(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                         std::uint32_t height);

}  // namespace kr::render
