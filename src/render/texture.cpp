#include "render/texture.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/log.hpp"
#include "render/gpu_device.hpp"

namespace kr::render {
namespace detail {

struct ImageState {
  Gpu gpu;
  GLuint name = 0;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::string label;
  PictureFormat format = PictureFormat::Rgba;
  // Whether the pixels last written all have alpha 255; the content changes
  // under shared handles, on the thread that owns the GPU.
  mutable std::atomic<bool> opaque{false};
  // Planes in memory a planar texture is to show (`hold_yuv420_pixels`),
  // and whether they are written into it whole.
  mutable std::shared_ptr<const std::uint8_t[]> held_planes;
  mutable bool held_written = false;

  ImageState() = default;
  ImageState(const ImageState&) = delete;
  ImageState& operator=(const ImageState&) = delete;
  ~ImageState() { gpu.device()->release(GlObject::Texture, name); }
};

}  // namespace detail

namespace {

std::string size_text(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + " × " + std::to_string(height);
}

Result<void> check_pixel_length(std::uint32_t width, std::uint32_t height, std::size_t length) {
  const std::uint64_t expected = 4ull * width * height;
  if (length == expected) return {};
  return fail_with("The pixels of a " + size_text(width, height) + " picture must be " +
                   std::to_string(expected) + " bytes, not " + std::to_string(length) + ".");
}

// True when every pixel of RGBA bytes has alpha 255.
bool all_alpha_opaque(std::span<const std::uint8_t> pixels) {
  // Blocks are folded with AND (which the compiler vectorises), so that a
  // frame costs one quick pass over its bytes.
  constexpr std::size_t kBlock = 4096;
  const std::size_t words = pixels.size() / 4;
  for (std::size_t start = 0; start < words; start += kBlock) {
    std::uint32_t all = 0xFFFFFFFFu;
    const std::size_t end = std::min(words, start + kBlock);
    for (std::size_t i = start; i < end; ++i) {
      std::uint32_t word;
      std::memcpy(&word, pixels.data() + 4 * i, 4);
      all &= word;
    }
    if ((all & 0xFF000000u) != 0xFF000000u) return false;
  }
  return true;
}

}  // namespace

std::uint32_t GpuImage::width() const { return state_->width; }
bool GpuImage::opaque() const { return state_->opaque.load(std::memory_order_relaxed); }
std::uint32_t GpuImage::height() const { return state_->height; }
const std::string& GpuImage::label() const { return state_->label; }
std::uint32_t GpuImage::gl_name() const { return state_->name; }
const Gpu& GpuImage::gpu() const { return state_->gpu; }
PictureFormat GpuImage::format() const { return state_->format; }

namespace {

// A texture of one level (so that it is complete with every filter),
// filtered linearly and clamped, for a width × height picture in `format`
// stored as `rows` rows of `storage` texels.
Result<std::shared_ptr<detail::ImageState>> new_texture(const Gpu& gpu, std::uint32_t width, std::uint32_t height,
                                                        std::uint32_t rows, PictureFormat format, GLenum storage,
                                                        std::string_view label) {
  if (width > gpu.max_texture_size() || rows > gpu.max_texture_size())
    return fail_with("A " + size_text(width, height) + " texture is larger than the GPU allows (" +
                     std::to_string(gpu.max_texture_size()) + " pixels a side).");
  KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*gpu.device()));
  auto state = std::make_shared<detail::ImageState>();
  state->gpu = gpu;
  state->width = width;
  state->height = height;
  state->label = std::string(label);
  state->format = format;
  state->opaque = format != PictureFormat::Rgba;  // a planar picture has no alpha
  glCreateTextures(GL_TEXTURE_2D, 1, &state->name);
  glTextureStorage2D(state->name, 1, storage, static_cast<GLsizei>(width), static_cast<GLsizei>(rows));
  glTextureParameteri(state->name, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(state->name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTextureParameteri(state->name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(state->name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  detail::label_object(GL_TEXTURE, state->name, state->label);
  KR_TRY(detail::take_gl_errors(("The texture \"" + state->label + "\" could not be created").c_str()));
  return state;
}

}  // namespace

Result<GpuImage> create_frame_texture(const Gpu& gpu, std::uint32_t width, std::uint32_t height,
                                      std::string_view label) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  KR_TRY_ASSIGN(auto state, new_texture(gpu, width, height, height, PictureFormat::Rgba, GL_RGBA8, label));
  return GpuImage(std::move(state));
}

Result<GpuImage> create_layered_frame_texture(const Gpu& gpu, std::uint32_t width, std::uint32_t layer_height,
                                              std::uint32_t layers, std::string_view label) {
  width = std::max(width, 1u);
  layer_height = std::max(layer_height, 1u);
  layers = std::max(layers, 1u);
  KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*gpu.device()));
  GLint max_layers = 0;
  glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &max_layers);
  if (width > gpu.max_texture_size() || layer_height > gpu.max_texture_size() ||
      layers > static_cast<std::uint32_t>(max_layers))
    return fail_with("A texture of " + std::to_string(layers) + " layers of " + size_text(width, layer_height) +
                     " is larger than the GPU allows.");
  auto state = std::make_shared<detail::ImageState>();
  state->gpu = gpu;
  state->width = width;
  state->height = layer_height * layers;
  state->label = std::string(label);
  glCreateTextures(GL_TEXTURE_2D_ARRAY, 1, &state->name);
  glTextureStorage3D(state->name, 1, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(layer_height),
                     static_cast<GLsizei>(layers));
  detail::label_object(GL_TEXTURE, state->name, state->label);
  KR_TRY(detail::take_gl_errors(("The texture \"" + state->label + "\" could not be created").c_str()));
  return GpuImage(std::move(state));
}

Result<GpuImage> create_rgba_texture(const Gpu& gpu, std::uint32_t width, std::uint32_t height,
                                     std::span<const std::uint8_t> pixels, std::string_view label) {
  KR_TRY(check_pixel_length(width, height, pixels.size()));
  KR_TRY_ASSIGN(GpuImage image, create_frame_texture(gpu, width, height, label));
  if (width == 0 || height == 0) {
    const std::vector<std::uint8_t> transparent(4ull * image.width() * image.height(), 0);
    KR_TRY(write_rgba_pixels(image, transparent));
  } else {
    KR_TRY(write_rgba_pixels(image, pixels));
  }
  return image;
}

Result<void> write_rgba_pixels(const GpuImage& image, std::span<const std::uint8_t> pixels) {
  KR_TRY(check_pixel_length(image.width(), image.height(), pixels.size()));
  KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*image.gpu().device()));
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glTextureSubImage2D(image.gl_name(), 0, 0, 0, static_cast<GLsizei>(image.width()),
                      static_cast<GLsizei>(image.height()), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  auto written = detail::take_gl_errors(("The pixels of \"" + image.label() + "\" could not be written").c_str());
  image.state_->opaque.store(written && all_alpha_opaque(pixels), std::memory_order_relaxed);
  return written;
}

Result<GpuImage> create_yuv420_texture(const Gpu& gpu, std::uint32_t width, std::uint32_t height,
                                       PictureFormat format, std::string_view label) {
  if (width == 0 || height == 0 || width % 2 != 0 || height % 2 != 0 || format == PictureFormat::Rgba)
    return fail_with("A planar YUV picture needs an even width and height, not " + size_text(width, height) + ".");
  KR_TRY_ASSIGN(auto state, new_texture(gpu, width, height, height / 2 * 3, format, GL_R8, label));
  return GpuImage(std::move(state));
}

namespace detail {

// Writes luma rows [top, bottom) of `planes` (a whole frame's) and their
// chroma rows into the planar texture `image`.
Result<void> write_plane_rows(const GpuImage& image, const std::uint8_t* planes, std::uint32_t top,
                              std::uint32_t bottom) {
  const std::uint32_t w = image.width(), h = image.height();
  KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*image.gpu().device()));
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  const std::uint8_t* y = planes;
  const std::uint8_t* u = y + std::size_t{w} * h;
  const std::uint8_t* v = u + std::size_t{w / 2} * (h / 2);
  const auto gw = static_cast<GLsizei>(w), gh = static_cast<GLsizei>(h);
  const auto rows = static_cast<GLsizei>(bottom - top), first = static_cast<GLint>(top);
  const std::size_t chroma_at = std::size_t{w / 2} * (top / 2);
  glTextureSubImage2D(image.gl_name(), 0, 0, first, gw, rows, GL_RED, GL_UNSIGNED_BYTE, y + std::size_t{w} * top);
  glTextureSubImage2D(image.gl_name(), 0, 0, gh + first / 2, gw / 2, rows / 2, GL_RED, GL_UNSIGNED_BYTE,
                      u + chroma_at);
  glTextureSubImage2D(image.gl_name(), 0, gw / 2, gh + first / 2, gw / 2, rows / 2, GL_RED, GL_UNSIGNED_BYTE,
                      v + chroma_at);
  return detail::take_gl_errors(("The planes of \"" + image.label() + "\" could not be written").c_str());
}

struct HeldPlanesAccess {
  static const ImageState& state(const GpuImage& image) { return *image.state_; }
};

}  // namespace detail

Result<void> write_yuv420_pixels(const GpuImage& image, std::span<const std::uint8_t> planes) {
  const std::uint32_t w = image.width(), h = image.height();
  const std::uint64_t expected = std::uint64_t{w} * h * 3 / 2;
  if (image.format() == PictureFormat::Rgba || planes.size() != expected)
    return fail_with("The planes of a " + size_text(w, h) + " picture must be " + std::to_string(expected) +
                     " bytes of planar YUV, not " + std::to_string(planes.size()) + ".");
  const detail::ImageState& state = detail::HeldPlanesAccess::state(image);
  state.held_planes.reset();
  return detail::write_plane_rows(image, planes.data(), 0, h);
}

Result<void> hold_yuv420_pixels(const GpuImage& image, std::shared_ptr<const std::uint8_t[]> planes) {
  if (image.format() == PictureFormat::Rgba || !planes)
    return fail_with("Only a planar YUV picture can hold planes in memory, and \"" + image.label() + "\" is not one.");
  const detail::ImageState& state = detail::HeldPlanesAccess::state(image);
  state.held_planes = std::move(planes);
  state.held_written = false;
  return {};
}

std::shared_ptr<const std::uint8_t[]> held_yuv420_pixels(const GpuImage& image) {
  return detail::HeldPlanesAccess::state(image).held_planes;
}

Result<void> write_held_yuv420_pixels(const GpuImage& image) {
  const detail::ImageState& state = detail::HeldPlanesAccess::state(image);
  if (!state.held_planes || state.held_written) return {};
  KR_TRY(detail::write_plane_rows(image, state.held_planes.get(), 0, image.height()));
  state.held_written = true;
  return {};
}

Result<void> write_held_yuv420_rows(const GpuImage& image, std::uint32_t top, std::uint32_t bottom) {
  const detail::ImageState& state = detail::HeldPlanesAccess::state(image);
  if (!state.held_planes || state.held_written || top >= bottom) return {};
  return detail::write_plane_rows(image, state.held_planes.get(), top, bottom);
}

Result<std::vector<std::uint8_t>> read_rgba_pixels(const GpuImage& image) {
  KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*image.gpu().device()));
  std::vector<std::uint8_t> pixels(4ull * image.width() * image.height());
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glGetTextureImage(image.gl_name(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size()),
                    pixels.data());
  KR_TRY(detail::take_gl_errors(("The pixels of \"" + image.label() + "\" could not be read").c_str()));
  return pixels;
}

}  // namespace kr::render
