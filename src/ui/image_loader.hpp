#pragma once
// Pictures from files as textures, for the tiles and covers of the panels.
//
// `image_texture(path, side)` is asked every frame a picture is drawn. The
// first ask queues the file for the one "image-loader" thread and answers
// Loading; that thread reads the file (regular files of at most
// `kMaxPictureFileBytes`, a named pipe or device refused without waiting),
// decodes it within `render::ImageLimits` (a header that declares a huge
// picture is refused before its pixels are allocated), scales it down to at
// most twice the side asked and wakes the GUI thread (`wake_gui_thread`). A
// later ask on the GUI thread uploads it through the host's `TextureStore`
// and answers Ready. Nothing is read or decoded on the GUI thread.
//
// The textures stay in a cache bounded by their pixel bytes: when it holds
// more than its budget, the pictures drawn least recently go (their textures
// released); pictures drawn in the current frame stay, so a frame that draws
// more than the budget overshoots it rather than loading the same files over
// and over. A picture drawn again is checked against its file about once a
// second, off the GUI thread: a changed or replaced file is loaded anew (the
// old texture shows until the new one is there), and a failed one is tried
// again once its file changes, never before.
//
// Pictures made in memory (previews drawn by the program) share the cache
// under a key of their own (`memory_image_texture`).
//
// Everything but `load_picture_file` is for the GUI thread; the textures are
// the host's, so the host calls `clear_image_cache` before its GL context goes.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "core/result.hpp"
#include "render/image.hpp"

namespace kr::ui {

// The largest picture file the loader reads.
inline constexpr std::uint64_t kMaxPictureFileBytes = std::uint64_t{64} << 20;
// The cache's budget of texture bytes until `set_image_cache_budget`.
inline constexpr std::uint64_t kDefaultImageCacheBytes = std::uint64_t{96} << 20;
// Uploads stop for the frame once this many texture bytes went up in it; the
// rest follow in the next frames, so a grid coming in keeps frames short.
inline constexpr std::uint64_t kImageUploadBytesPerFrame = std::uint64_t{1} << 20;

enum class ImageStatus : std::uint8_t { Loading, Ready, Failed };

// What a picture is as of this frame.
struct ImageTexture {
  ImageStatus status = ImageStatus::Loading;
  ImTextureID texture = nullptr;  // set when Ready
  std::uint32_t width = 0;        // the texture's pixels (after scaling)
  std::uint32_t height = 0;

  bool ready() const { return status == ImageStatus::Ready; }
};

// The picture file at `path`, for drawing at most `side` points across (the
// texture is at most 2 × side pixels on its longer side; a smaller picture
// keeps its size). The same path at another side is another picture.
// Without a texture store a loaded picture counts as Failed.
ImageTexture image_texture(const std::filesystem::path& path, float side);

// A picture the program makes itself, kept under `key`. The first ask (and
// the first after the cache dropped it) calls `make` on the GUI thread and
// uploads what it gives; nullopt gives Failed, and `make` is not called
// again for that key until the cache forgets it.
ImageTexture memory_image_texture(std::string_view key,
                                  const std::function<std::optional<render::RgbaImage>()>& make);

// What the loader thread does with one file, on the calling thread: refuses
// anything but a regular file of at most `kMaxPictureFileBytes` before
// reading it, decodes it within the default `render::ImageLimits` and scales
// it so that its longer side is at most `max_side` pixels (at least 1). The
// error is a sentence that names the file.
Result<render::RgbaImage> load_picture_file(const std::filesystem::path& path, std::uint32_t max_side);

// The size a picture of `width` × `height` is scaled to so that its longer
// side is at most `max_side`, keeping its proportions (each side at least 1).
struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
PixelSize fitted_pixel_size(std::uint32_t width, std::uint32_t height, std::uint32_t max_side);

// The cache's budget in texture bytes (for tests and hosts with little memory).
void set_image_cache_budget(std::uint64_t bytes);

struct ImageCacheStats {
  std::size_t pictures = 0;   // entries, loading, ready or failed
  std::size_t textures = 0;   // of them, held as textures
  std::uint64_t bytes = 0;    // the textures' pixel bytes
  std::uint64_t decoded = 0;  // files decoded since the process started
  std::string decoded_on;     // the name of the thread that decoded the last one
};
ImageCacheStats image_cache_stats();

// Waits until the loader thread has answered everything asked of it so far
// (the answers are taken up by the next frame's asks); false at the timeout.
// For tests and the widget gallery, which must not draw frames while they wait.
bool wait_for_image_loads(std::chrono::milliseconds timeout);

// Releases every texture and forgets every picture; answers still on their
// way are dropped. The loader thread keeps running.
void clear_image_cache();

}  // namespace kr::ui
