#pragma once
// Downloads of Unsplash images: the full image of a picked photo into the
// project's `assets` folder (after the download ping Unsplash asks for), and
// thumbnails of search results into the per-user cache, each fetched once.
//
// Images come only from the Unsplash image host, with a byte limit, and land
// through a partial file of their own (the target's stem, the process id and
// a counter, created exclusively) renamed over the target; any failure
// removes the partial file, so two downloads of one image never mix bytes
// and a failed one leaves nothing behind.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "core/progress_cell.hpp"
#include "core/repaint.hpp"
#include "library/photos/photo.hpp"

namespace kr::library {

// The host of every image address the downloads accept.
inline constexpr std::string_view kUnsplashImageHost = "images.unsplash.com";
// Why a download that is no whole picture (a server that closed early
// without saying the length, a page instead of an image) is refused.
inline constexpr std::string_view kNotAWholeImage = "download failed: what arrived is not a whole picture";
// Byte limits of a full image and of a thumbnail.
inline constexpr std::uint64_t kFullImageLimit = 40 * 1024 * 1024;
inline constexpr std::uint64_t kThumbnailLimit = 4 * 1024 * 1024;

// `id` with every character removed that is not an ASCII letter or digit,
// "-" or "_".
std::string safe_file_id(std::string_view id);

// The thumbnail cache: the folder "unsplash" in the per-user cache folder;
// none without a per-user cache folder (no thumbnails are kept then).
std::optional<std::filesystem::path> photo_thumbnail_folder();

// Downloads `url` into `target` (whose folder must exist), at most `limit`
// bytes, within 60 s. After each piece of the body, when the answer
// announced a size (not 0), stores the fraction received into `progress`
// (when given) and asks for a repaint. Errors: "not an Unsplash image" (an
// address that is not https://images.unsplash.com/..., refused before any
// request), "download failed: " and the reason (no answer, status 400 or
// above, a broken body), "image too large", or a sentence naming the file
// that could not be written.
Result<void, std::string> download_unsplash_image(std::string_view url, const std::filesystem::path& target,
                                                  std::uint64_t limit, core::ProgressCell* progress,
                                                  const core::RepaintRequest& repaint);

// Fetches a picked photo into the `assets` folder of the package
// `package_dir` (made when missing, inside the existing package only) as
// "unsplash-<safe id>.jpg", replacing a file of that name: first the download
// ping (`unsplash` with {"download": downloadLocation}, 15 s; its failure is
// the message and nothing is downloaded), then the image at the ping's `url`
// with "w=3840&fm=jpg&q=85" added to its query (or, without a string `url`,
// the photo's `full` address as it is), at most 40 MiB. Only a body that
// decodes as a whole picture is kept: any other (a server that closed early
// without saying the length, a web page) fails with kNotAWholeImage and
// nothing is written. A package that is gone, also one that went during the
// download, gives "the project folder no longer exists" and is never made
// again.
Result<FetchedPhoto, std::string> fetch_unsplash_photo(Photo photo, const std::filesystem::path& package_dir,
                                                       core::ProgressCell* progress, const core::RepaintRequest& repaint);

// What a fetch sends: the fetched photo or a message for the user.
using FetchMessage = Result<FetchedPhoto, std::string>;

// The fetch thread's body: runs `fetch_unsplash_photo`, sends its result
// (ignoring a closed channel) and asks for a repaint.
void photo_fetch_worker(core::Sender<FetchMessage> sender, Photo photo, std::filesystem::path package_dir,
                        std::shared_ptr<core::ProgressCell> progress, core::RepaintRequest repaint);

// Starts `photo_fetch_worker` on a thread of its own; the receiver gets its
// one message.
core::Receiver<FetchMessage> spawn_photo_fetch(Photo photo, std::filesystem::path package_dir,
                                               std::shared_ptr<core::ProgressCell> progress, core::RepaintRequest repaint);

// A thumbnail on disk.
struct ThumbnailReady {
  std::string id;
  std::filesystem::path path;
};

// The thumbnail thread's body: creates `folder` when missing, then for each
// job in order takes the file "<safe id>.jpg" in it when one is there, or
// downloads it (at most 4 MiB), and sends a ThumbnailReady for each file on
// disk (asking for a repaint each time). A failed download is skipped
// silently; a closed channel does not stop the downloads, so their files
// still land in the cache.
void photo_thumbnail_worker(core::Sender<ThumbnailReady> sender, std::filesystem::path folder,
                            std::vector<ThumbnailJob> jobs, core::RepaintRequest repaint);

// Starts `photo_thumbnail_worker` on a thread of its own.
core::Receiver<ThumbnailReady> spawn_photo_thumbnails(std::filesystem::path folder, std::vector<ThumbnailJob> jobs,
                                                      core::RepaintRequest repaint);

}  // namespace kr::library
