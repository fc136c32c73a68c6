#pragma once
// Textures the compositor samples: pictures, rendered text, sprites, video
// frames and the compositor's own targets.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "render/gpu.hpp"

namespace kr::render {

namespace detail {
struct ImageState;
struct HeldPlanesAccess;
}

// What a texture's storage holds. RGBA: one RGBA8 texel a pixel. The YUV
// forms: a video frame as decoded, planar YUV 4:2:0 at limited range with
// the BT.709 or the BT.601 matrix, in one R8 texture of width × height × 3
// / 2 texels: the Y plane in the top `height` rows, under it the U plane
// in the left half and the V plane in the right half (each width / 2 ×
// height / 2). The compositor converts such a picture to RGB where it
// samples it.
enum class PictureFormat : std::uint8_t { Rgba, Yuv420Bt709, Yuv420Bt601 };

// A shared handle of one 2D texture: RGBA with 8 bits per channel (not sRGB),
// one mip level, rows stored top to bottom (memory row 0 is the top of the
// picture). Copies share the texture, which is released with the last copy,
// on the thread that owns its GPU. Pictures drawn as sprites, overlays or text
// hold premultiplied colour; opaque pictures may hold any alpha.
class GpuImage {
 public:
  GpuImage() = default;

  // False for a default-constructed handle, which names no texture.
  explicit operator bool() const { return state_ != nullptr; }

  // The size in pixels, at least 1 each.
  std::uint32_t width() const;
  std::uint32_t height() const;
  const std::string& label() const;
  // The GL texture name (for the compositor and the tests).
  std::uint32_t gl_name() const;
  // True when every pixel's alpha is 255, as the last `create_rgba_texture`
  // or `write_rgba_pixels` wrote it (a video frame's); false for a texture
  // of undefined content or drawn into.
  bool opaque() const;
  const Gpu& gpu() const;
  // How the storage holds the picture; its width and height are the
  // picture's.
  PictureFormat format() const;

  // Same texture.
  friend bool operator==(const GpuImage& a, const GpuImage& b) { return a.state_ == b.state_; }

 private:
  friend Result<GpuImage> create_frame_texture(const Gpu&, std::uint32_t, std::uint32_t, std::string_view);
  friend Result<GpuImage> create_layered_frame_texture(const Gpu&, std::uint32_t, std::uint32_t, std::uint32_t,
                                                       std::string_view);
  friend Result<void> write_rgba_pixels(const GpuImage& image, std::span<const std::uint8_t> pixels);
  friend Result<GpuImage> create_yuv420_texture(const Gpu&, std::uint32_t, std::uint32_t, PictureFormat,
                                                std::string_view);
  friend struct detail::HeldPlanesAccess;
  explicit GpuImage(std::shared_ptr<const detail::ImageState> state) : state_(std::move(state)) {}

  std::shared_ptr<const detail::ImageState> state_;
};

// Creates a texture of width × height (each raised to at least 1) with
// undefined content. Fails when a side exceeds the GPU's largest texture or
// the GPU refuses it.
Result<GpuImage> create_frame_texture(const Gpu& gpu, std::uint32_t width, std::uint32_t height,
                                      std::string_view label);

// Creates an array texture of `layers` RGBA8 layers of width × layer_height
// (each raised to at least 1) with undefined content, to be drawn into a
// layer at a time and read back whole: its handle's size is width ×
// (layer_height × layers), the layers' rows one after another, which is
// what a read-back of the handle gives. It cannot be sampled as a picture.
// Fails when a side or the layers exceed the GPU's limits or the GPU
// refuses it.
Result<GpuImage> create_layered_frame_texture(const Gpu& gpu, std::uint32_t width, std::uint32_t layer_height,
                                              std::uint32_t layers, std::string_view label);

// Creates a texture from RGBA8 pixels, rows top to bottom. `pixels` must hold
// exactly 4 × width × height bytes; a width or height of 0 is raised to 1
// and gives a transparent texture. Fails on a wrong length, an oversize side or a GPU
// error.
Result<GpuImage> create_rgba_texture(const Gpu& gpu, std::uint32_t width, std::uint32_t height,
                                     std::span<const std::uint8_t> pixels, std::string_view label);

// Replaces the whole content of `image` with RGBA8 pixels; `pixels` must hold
// exactly 4 × width × height bytes of the image's size.
Result<void> write_rgba_pixels(const GpuImage& image, std::span<const std::uint8_t> pixels);

// Creates a planar YUV texture (`format` one of the YUV forms) for a width
// × height picture of undefined content; both sides must be even and above
// 0. It counts as opaque. Fails on an odd or oversize side or a GPU error.
Result<GpuImage> create_yuv420_texture(const Gpu& gpu, std::uint32_t width, std::uint32_t height,
                                       PictureFormat format, std::string_view label);

// Replaces the planes of such a texture with a frame of ffmpeg's
// "yuv420p" bytes: the Y, U and V planes one after the other, width ×
// height × 3 / 2 bytes.
Result<void> write_yuv420_pixels(const GpuImage& image, std::span<const std::uint8_t> planes);

// Gives such a texture the planes of a frame (as `write_yuv420_pixels`
// takes them, width × height × 3 / 2 bytes) that stay in memory until the
// texture is drawn: the compositor writes them then, and where it takes a
// frame's planes as they are (`set_yuv420_frames`) only the rows it draws
// over. The planes are kept, unchanged, until other planes replace them.
// Fails on a texture that is not planar.
Result<void> hold_yuv420_pixels(const GpuImage& image, std::shared_ptr<const std::uint8_t[]> planes);

// The planes held so, whether or not they were written since; null when
// the texture holds none (a later `write_yuv420_pixels` drops them).
std::shared_ptr<const std::uint8_t[]> held_yuv420_pixels(const GpuImage& image);

// Writes the held planes into the texture whole unless they were already;
// nothing for a texture that holds none.
Result<void> write_held_yuv420_pixels(const GpuImage& image);

// Writes luma rows [top, bottom) of the held planes and their chroma rows
// (both even) into the texture; the rest of it stays as it was.
Result<void> write_held_yuv420_rows(const GpuImage& image, std::uint32_t top, std::uint32_t bottom);

// Reads the whole texture back as RGBA8, rows top to bottom (4 × width ×
// height bytes). Waits for the GPU.
Result<std::vector<std::uint8_t>> read_rgba_pixels(const GpuImage& image);

}  // namespace kr::render
