#pragma once
// The system's own wallpapers, offered beside the program's backgrounds.
//
// They are converted once into JPEG files of bounded size in a folder of the
// program's own, laid out like an asset folder:
//
//   W = $XDG_CACHE_HOME/kestrova/system-wallpapers
//   W/backgrounds/System/<source stem>.jpg
//
// so that the asset roots list and resolve them as the backgrounds
// "System/<name>.jpg". While a file is converted it is written to
// W/backgrounds/System/.<name>.tmp.jpg and renamed when complete.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kr::session {

// The sub-folder of "backgrounds" that holds the converted wallpapers.
inline constexpr const char* kSystemWallpaperFolder = "System";

// The larger side of a converted wallpaper is at most this many pixels.
inline constexpr std::uint32_t kWallpaperMaxSide = 2880;

// Where the system's wallpapers are read from.
struct WallpaperSources {
  // Read itself and each of its sub-folders (one level, in path order).
  std::filesystem::path shared;
  // Read last, without sub-folders.
  std::optional<std::filesystem::path> user;
};

// /usr/share/backgrounds, and $XDG_DATA_HOME/backgrounds when there is a data
// folder.
WallpaperSources system_wallpaper_sources();

// The wallpaper folder W, after creating W/backgrounds/System with its
// parents. Nothing when there is no cache folder or the folders cannot be
// made.
std::optional<std::filesystem::path> system_wallpapers_dir();

// True when the file name has an extension (the text after its last ".",
// which must not be its first character) that is valid Unicode and, in any
// letter case, one of jpg, jpeg, png and webp.
bool is_wallpaper_image(const std::filesystem::path& path);

// The size a source of `width` × `height` is converted at: the same when its
// larger side is at most kWallpaperMaxSide, else scaled to fit within
// kWallpaperMaxSide × kWallpaperMaxSide with its aspect kept (each side
// rounded to the nearest whole pixel, at least 1).
std::pair<std::uint32_t, std::uint32_t> wallpaper_output_size(std::uint32_t width, std::uint32_t height);

// One conversion run into W: removes dangling links from the output folder,
// then converts every qualifying source image whose output does not exist yet
// (baseline JPEG at quality 88 without chroma subsampling), in path order;
// of two sources with one stem the first wins. Failures only leave that image
// out; nothing is reported. While another run (of this or another process)
// works on W, a run does nothing: the running one covers it.
void sync_system_wallpapers(const std::filesystem::path& wallpapers_dir,
                            const WallpaperSources& sources = system_wallpaper_sources());

// Starts `sync_system_wallpapers` on a detached thread named
// "system-wallpapers"; a thread that cannot be started is ignored.
void spawn_system_wallpaper_sync(std::filesystem::path wallpapers_dir);

// The background name for a new package: "System/" + the first converted
// wallpaper whose name begins with "img0", else the first in byte-wise order.
// Temporary and hidden files are never chosen. Nothing without a wallpaper
// folder or a converted wallpaper. Starts no conversion.
std::optional<std::string> default_system_wallpaper();

}  // namespace kr::session
