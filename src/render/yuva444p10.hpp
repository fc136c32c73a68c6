#pragma once
// Frames for the ProRes 4444 encoder in its own pixel format, made on the
// GPU from the compositor's RGBA target, so that the encoder converts
// nothing: ffmpeg's "yuva444p10le", four full-size planes (Y, U, V, alpha)
// of 10-bit samples in 16-bit little-endian words, the BT.709 matrix at
// limited range (Y 64 to 940, U and V 64 to 960 around 512) and straight
// alpha (0 to 1023).
//
// The colour is what the processor's path gives the encoder: the frame's
// premultiplied 8-bit colour un-premultiplied to 8 bits as
// `media::unpremultiply_frame` does it, then each sample the nearest level
// of the exact BT.709 formula, which ffmpeg's own conversion of such a frame
// matches within one level.
//
// On a hardware GPU the pass takes the GPU's time, not the processor's. A
// software renderer is the processor itself, and there the pass costs more
// of it than ffmpeg's own conversion of the RGBA frame (bench/
// export_prores_planes_bench.cpp): the export uses it on a hardware GPU
// alone (`export_::ExportWorkerOptions`).
//
// The planes lie in an array texture of eight RGBA8 layers of width / 2 ×
// height / 2 texels, each texel two samples of a row, low byte first: the
// top half of the Y plane, its bottom half, then the U, V and alpha planes
// so (`create_layered_frame_texture`, its handle width / 2 × height × 4).
// Read back whole (4 bytes a texel, rows in order), the texture is the
// frame as ffmpeg takes it.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/result.hpp"
#include "render/gpu.hpp"
#include "render/texture.hpp"

namespace kr::render {

// True when a width × height frame fits the packed layout on `gpu`: an even
// width and height above 0, half of each within the GPU's largest texture.
bool yuva444p10_convertible(const Gpu& gpu, std::uint32_t width, std::uint32_t height);

// The bytes of one such frame: width × height × 8.
std::uint64_t yuva444p10_frame_bytes(std::uint32_t width, std::uint32_t height);

// The conversion on one GPU, its program and two packed textures (made for
// the frame's size, anew when it changes). Used on the thread that owns
// the GPU; move-only.
class Yuva444p10Converter {
 public:
  Yuva444p10Converter(Yuva444p10Converter&&) noexcept;
  Yuva444p10Converter& operator=(Yuva444p10Converter&&) noexcept;
  Yuva444p10Converter(const Yuva444p10Converter&) = delete;
  Yuva444p10Converter& operator=(const Yuva444p10Converter&) = delete;
  ~Yuva444p10Converter();

  struct State;

 private:
  explicit Yuva444p10Converter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;

  friend Result<Yuva444p10Converter> yuva444p10_converter_new(const Gpu& gpu);
  friend Result<GpuImage> convert_to_yuva444p10(Yuva444p10Converter& converter, const GpuImage& frame);
};

// Builds the conversion's program on `gpu`. Fails when it does not build.
Result<Yuva444p10Converter> yuva444p10_converter_new(const Gpu& gpu);

// Converts `frame` (an RGBA8 texture of the converter's GPU, premultiplied,
// memory row 0 = top, as `Compositor::target()`) into the packed texture
// it returns. The two textures take turns: the one returned by the call
// before stays as it was, so that it can be read back while the next frame
// is drawn and converted. Does not wait for the GPU. Fails when the size is
// not `yuva444p10_convertible` or on a GPU error.
Result<GpuImage> convert_to_yuva444p10(Yuva444p10Converter& converter, const GpuImage& frame);

// The same conversion on the processor, for comparing: `rgba` holds width ×
// height premultiplied pixels, rows top to bottom; the result is
// `yuva444p10_frame_bytes` long. The width and height must be even.
std::vector<std::uint8_t> rgba_to_yuva444p10(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                             std::uint32_t height);

}  // namespace kr::render
