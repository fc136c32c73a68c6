#include "session/system_wallpapers.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/files.hpp"
#include "core/jobs.hpp"
#include "core/posix_file.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "platform/paths.hpp"
#include "render/image.hpp"
#include "render/jpeg_writer.hpp"
#include "render/resize.hpp"
#include "core/atomic_file.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;

constexpr int kJpegQuality = 88;
// Decoding one source may allocate at most this much.
constexpr std::uint64_t kDecodeBytes = 512ull << 20;

fs::path output_folder(const fs::path& wallpapers_dir) {
  return wallpapers_dir / "backgrounds" / kSystemWallpaperFolder;
}

// The position of the dot that starts the extension of a file name, or npos
// (no dot, or the only dot is the first character, or the name is "..").
std::size_t extension_dot(std::string_view name) {
  if (name == "..") return std::string_view::npos;
  const std::size_t dot = name.rfind('.');
  return dot == 0 ? std::string_view::npos : dot;
}

enum class Format { Jpeg, Png, Webp };

Format format_of_extension(std::string_view extension) {
  const std::string lower = core::ascii_lower(extension);
  if (lower == "png") return Format::Png;
  if (lower == "webp") return Format::Webp;
  return Format::Jpeg;
}

// The decoder is chosen by the extension: content of another format is a
// failure, not a picture to convert.
bool content_matches(std::string_view bytes, Format format) {
  switch (format) {
    case Format::Jpeg: return bytes.starts_with("\xff\xd8\xff");
    case Format::Png: return bytes.starts_with("\x89PNG\r\n\x1a\n");
    case Format::Webp: return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
  }
  return false;
}

bool exists_as_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Removes the links in the output folder whose target is gone (left behind
// when a wallpaper was linked in by hand and its source removed).
void remove_dangling_links(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_error;
    if (!it->is_symlink(kind_error) || kind_error) continue;
    if (!core::file_status(it->path())) fs::remove(it->path(), kind_error);
  }
}

// The folders to read, in order: the shared folder, its sub-folders in path
// order, then the user's folder.
std::vector<fs::path> source_folders(const WallpaperSources& sources) {
  std::vector<fs::path> folders{sources.shared};
  std::vector<fs::path> subfolders;
  std::error_code ec;
  for (fs::directory_iterator it(sources.shared, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_error;
    if (fs::is_directory(it->path(), kind_error)) subfolders.push_back(it->path());
  }
  std::sort(subfolders.begin(), subfolders.end());
  folders.insert(folders.end(), subfolders.begin(), subfolders.end());
  if (sources.user) folders.push_back(*sources.user);
  return folders;
}

// Every qualifying source image once (a link and its target count as one),
// sorted by path.
std::vector<fs::path> source_images(const WallpaperSources& sources) {
  std::set<fs::path> found;
  for (const fs::path& folder : source_folders(sources)) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!exists_as_file(it->path()) || !is_wallpaper_image(it->path())) continue;
      std::error_code canonical_error;
      fs::path path = fs::canonical(it->path(), canonical_error);
      if (canonical_error) path = it->path();
      if (is_wallpaper_image(path)) found.insert(std::move(path));
    }
  }
  return {found.begin(), found.end()};
}

// Drops the alpha samples in place: RGBA8 becomes RGB8.
void rgba_to_rgb(render::PixelBytes& pixels) {
  std::size_t out = 0;
  for (std::size_t in = 0; in + 3 < pixels.size(); in += 4, out += 3) {
    pixels[out] = pixels[in];
    pixels[out + 1] = pixels[in + 1];
    pixels[out + 2] = pixels[in + 2];
  }
  pixels.resize(out);
  pixels.shrink_to_fit();
}

// Reads, decodes, scales and encodes one source; the JPEG bytes or nothing.
std::optional<std::string> convert_to_jpeg(const fs::path& source, Format format) {
  std::error_code ec;
  const auto length = fs::file_size(source, ec);
  if (ec || length > kDecodeBytes) return std::nullopt;
  auto bytes = core::read_file(source);
  if (!bytes || !content_matches(*bytes, format)) return std::nullopt;
  render::ImageLimits limits;
  limits.max_side = UINT32_MAX;
  limits.max_pixels = kDecodeBytes / 4;
  auto image = render::decode_image_rgba(
      {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()}, limits);
  bytes->clear();
  bytes->shrink_to_fit();
  if (!image) return std::nullopt;
  rgba_to_rgb(image->pixels);
  const auto [width, height] = wallpaper_output_size(image->width, image->height);
  std::vector<std::uint8_t> scaled;
  std::span<const std::uint8_t> rgb = image->pixels;
  if (width != image->width || height != image->height) {
    scaled = render::resize_triangle(image->pixels, image->width, image->height, 3, width, height);
    rgb = scaled;
  }
  auto jpeg = render::encode_jpeg_rgb(rgb, width, height, kJpegQuality);
  if (!jpeg) return std::nullopt;
  return std::move(*jpeg);
}

// Converts one source into folder/output_name through the temporary name the
// listings leave out. Any failure removes the temporary file.
void convert_one(const fs::path& source, const fs::path& folder, const std::string& output_name, Format format) {
  const fs::path temp = folder / ("." + output_name + ".tmp.jpg");
  auto jpeg = convert_to_jpeg(source, format);
  if (jpeg) {
    if (auto file = core::AtomicFile::create_at(temp, folder / output_name)) {
      if (file->write(*jpeg) && file->commit()) return;
    }
  }
  std::error_code ignored;
  fs::remove(temp, ignored);
}

// Holds the run lock of one wallpaper folder: an exclusive flock on its
// "sync.lock", which keeps runs of this process (each opens its own file
// description) and of other processes apart.
class RunLock {
 public:
  explicit RunLock(const fs::path& wallpapers_dir) {
    auto file = core::FileDescriptor::open(wallpapers_dir / "sync.lock", O_RDWR | O_CREAT, 0644);
    // Without a lock file (or a file system without locks) the run goes on
    // unguarded; its writes would fail there anyway.
    if (!file) return;
    file_ = std::move(*file);
    const auto taken = core::try_lock_file(file_.get(), core::FileLock::Exclusive);
    held_elsewhere_ = taken && !*taken;
  }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  bool held_elsewhere() const { return held_elsewhere_; }

 private:
  core::FileDescriptor file_;
  bool held_elsewhere_ = false;
};

}  // namespace

WallpaperSources system_wallpaper_sources() {
  WallpaperSources sources{"/usr/share/backgrounds", std::nullopt};
  if (const auto data_home = platform::user_folders().data_home) sources.user = *data_home / "backgrounds";
  return sources;
}

std::optional<fs::path> system_wallpapers_dir() {
  const auto cache = platform::user_folders().cache;
  if (!cache) return std::nullopt;
  fs::path dir = *cache / "system-wallpapers";
  std::error_code ec;
  fs::create_directories(output_folder(dir), ec);
  if (ec) return std::nullopt;
  return dir;
}

bool is_wallpaper_image(const fs::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = extension_dot(name);
  if (dot == std::string::npos) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  if (extension.empty() || !core::is_valid_utf8(extension)) return false;
  const std::string lower = core::ascii_lower(extension);
  return lower == "jpg" || lower == "jpeg" || lower == "png" || lower == "webp";
}

std::pair<std::uint32_t, std::uint32_t> wallpaper_output_size(std::uint32_t width, std::uint32_t height) {
  if (std::max(width, height) <= kWallpaperMaxSide) return {width, height};
  const double f = std::min(static_cast<double>(kWallpaperMaxSide) / width,
                            static_cast<double>(kWallpaperMaxSide) / height);
  auto side = [f](std::uint32_t s) {
    return static_cast<std::uint32_t>(std::max<long long>(1, std::llround(s * f)));
  };
  return {side(width), side(height)};
}

void sync_system_wallpapers(const fs::path& wallpapers_dir, const WallpaperSources& sources) {
  const RunLock lock(wallpapers_dir);
  if (lock.held_elsewhere()) return;
  const fs::path folder = output_folder(wallpapers_dir);
  remove_dangling_links(folder);
  for (const fs::path& source : source_images(sources)) {
    const std::string name = source.filename().string();
    const std::string stem = name.substr(0, extension_dot(name));
    if (!core::is_valid_utf8(name)) continue;
    const std::string output_name = stem + ".jpg";
    if (exists_as_file(folder / output_name)) continue;  // made once, never again
    convert_one(source, folder, output_name, format_of_extension(std::string_view(name).substr(stem.size() + 1)));
  }
}

void spawn_system_wallpaper_sync(fs::path wallpapers_dir) {
  try {
    // The sources are read from the environment here, on the caller's
    // thread: the run's thread never reads the environment.
    core::spawn_named("system-wallpapers",
                      [dir = std::move(wallpapers_dir), sources = system_wallpaper_sources()] {
                        sync_system_wallpapers(dir, sources);
                      })
        .detach();
  } catch (...) {
    // No thread: the next package opening starts another run.
  }
}

std::optional<std::string> default_system_wallpaper() {
  const auto dir = system_wallpapers_dir();
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(output_folder(*dir), ec);
  if (ec) return std::nullopt;
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (core::is_valid_utf8(name) && !name.starts_with('.')) names.push_back(std::move(name));
  }
  if (names.empty()) return std::nullopt;
  std::sort(names.begin(), names.end());
  const auto chosen = std::find_if(names.begin(), names.end(), [](const std::string& n) { return n.starts_with("img0"); });
  return std::string(kSystemWallpaperFolder) + "/" + (chosen != names.end() ? *chosen : names.front());
}

}  // namespace kr::session
