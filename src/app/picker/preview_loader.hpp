#pragma once
// The background loader of the recent projects' preview images: each
// package's "QuickLook/Preview.png" read, decoded, fitted into 352 × 220
// pixels and sent to the picker, which makes the textures on the GUI
// thread.
//
// Preview files come from packages on disk, so they are read as outside
// input: no links, named pipes or files over `kPreviewFileLimit`, and no
// picture larger than `kPreviewImageLimits`. A preview that cannot be read
// is skipped without a word (the card then shows no picture).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "core/jobs.hpp"
#include "render/image.hpp"

namespace kr::app {

// The preview image inside a package.
inline constexpr std::string_view kPreviewImagePath = "QuickLook/Preview.png";
// The box a loaded preview is fitted into, in pixels.
inline constexpr std::uint32_t kThumbnailWidth = 352;
inline constexpr std::uint32_t kThumbnailHeight = 220;
// Package previews are 540 pixels high; these leave room and refuse what
// would only cost memory (at most 64 MiB of pixels).
inline constexpr std::uint64_t kPreviewFileLimit = std::uint64_t{32} << 20;
inline constexpr render::ImageLimits kPreviewImageLimits{16384, 16'777'216};

// One loaded preview: the package folder's path as the loader was given it,
// and the picture (straight RGBA8) fitted into the thumbnail box.
struct LoadedThumbnail {
  std::filesystem::path path;
  render::RgbaImage image;
};

// The picker's side of the loaders: the channel every loader sends on (the
// picker polls `arrived` each frame) and the number of loaders running,
// above zero exactly while one has not finished (the picker keeps
// repainting while it is).
class ThumbnailLoader {
 public:
  ThumbnailLoader() : ThumbnailLoader(core::make_channel<LoadedThumbnail>()) {}

  core::Sender<LoadedThumbnail> results;
  core::Receiver<LoadedThumbnail> arrived;
  std::shared_ptr<std::atomic<std::uint32_t>> running = std::make_shared<std::atomic<std::uint32_t>>(0);

 private:
  explicit ThumbnailLoader(std::pair<core::Sender<LoadedThumbnail>, core::Receiver<LoadedThumbnail>> channel)
      : results(std::move(channel.first)), arrived(std::move(channel.second)) {}
};

// The size of a w × h picture fitted into the thumbnail box with its shape
// kept, each side rounded (halves away from zero) and at least 1; smaller
// pictures are enlarged until they touch the box.
std::pair<std::uint32_t, std::uint32_t> thumbnail_size(std::uint32_t width, std::uint32_t height);

// `image` scaled to `width` × `height` with the box-sampling thumbnail
// filter: shrinking, each source pixel counts towards exactly one target
// pixel (their mean); enlarging, the two nearest source pixels are mixed
// linearly (in 256ths). Each axis is treated on its own; values are rounded
// to the nearest. `image` must not be empty and must lie within
// `kPreviewImageLimits`.
render::RgbaImage thumbnail_rgba(const render::RgbaImage& image, std::uint32_t width, std::uint32_t height);

// The thumbnail of `package`'s preview; none when it cannot be read or
// decoded.
std::optional<render::RgbaImage> load_package_thumbnail(const std::filesystem::path& package);

// Starts one loader thread ("preview-loader") for `packages`, counted in
// `loader.running` until it ends. When no thread can be started nothing is
// loaded and the count stays as it was.
void spawn_preview_loader(ThumbnailLoader& loader, std::vector<std::filesystem::path> packages);

// The loader thread's body: sends the thumbnail of each package in order,
// skipping those without one, and stops early once the picker's receiving
// end is gone. Decrements `running` when it returns, whichever way.
void run_preview_loader(core::Sender<LoadedThumbnail> sender, std::vector<std::filesystem::path> packages,
                        std::shared_ptr<std::atomic<std::uint32_t>> running);

}  // namespace kr::app
