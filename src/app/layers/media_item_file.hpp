#pragma once
// A picture or video file of this computer brought into the open package as
// an item of the scene's media list, for overlay clips. The agent's
// add_overlay and the editor's "Image or video" both come in here. It blocks
// while ffprobe runs and the file is copied: the editor runs it as a job.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "project/timeline/media.hpp"

namespace kr::app {

// Checks `path` by its extension (pictures png, jpg, jpeg, gif, bmp, tif,
// tiff, webp; videos mp4, mov, m4v, mkv, webm; ASCII case ignored), probes a
// video with ffprobe (its length from the container, else the first stream
// that has one; audio when any stream is audio) and a picture for its size
// (refused when the compositor could not load it) and decodes the picture
// whole as the compositor does, then copies it into the package's `media` folder with
// project::import_media_file and returns the new item. The package folder
// must be there: one deleted while open is refused before anything is probed
// or made; only `media` is made. Errors: "<path> is not an image or a video"
// (audio files included); "could not add <path>: the project folder no longer
// exists"; "could not read <path>: " + kNotAReadableVideo or
// kNotAReadablePicture (ffprobe's or the decoder's words logged); "could not add
// <path>: the picture is 20000 × 20000 pixels, and a picture may be at most
// 16384 pixels wide and high" (or "…, more than the 100 million pixels a
// picture may hold"); "could not add <path>: " + the copy's error.
// The reasons of a file that does not read, after "could not read <path>: "
// (what the tools said goes to the log).
inline constexpr std::string_view kNotAReadablePicture =
    "it is not a picture Kestrova can read (PNG, JPEG or WebP), or it is damaged.";
inline constexpr std::string_view kNotAReadableVideo = "it is not a video Kestrova can read, or it is damaged.";

Result<project::MediaItem, std::string> media_item_from_file(const std::filesystem::path& package_dir,
                                                             const std::filesystem::path& path);

}  // namespace kr::app
