#pragma once
// File steps of the music library that must hold when saves and copies cross,
// in this process or between two copies of the program: temporary files
// under names of their own, created exclusively, and names claimed without
// replacing what another writer put there. Internal to the studio (the music
// files and the photo downloads).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <spdlog/logger.h>

#include "core/atomic_file.hpp"
#include "core/result.hpp"
#include "net/http_client.hpp"
#include "core/progress_cell.hpp"
#include "core/repaint.hpp"

namespace kr::library::music_detail {

// The logger of the music downloads and imports.
const std::shared_ptr<spdlog::logger>& music_log();

// "Could not save <path>: <reason>.", or with `what` ("the image") before
// the path: "Could not save the image <path>: <reason>."
std::string could_not_save(const std::filesystem::path& path, std::string_view reason, std::string_view what = {});

// The `assets` folder of the existing package `package_dir`, made when
// missing (never the package folder: project/package_folder.hpp); the error
// is the helper's sentence ("the project folder no longer exists", ...).
Result<std::filesystem::path, std::string> package_assets_folder(const std::filesystem::path& package_dir);

// What a write into the package that failed with `message` reports:
// "the project folder no longer exists" when the package went meanwhile,
// else `message`.
std::string package_write_failure(const std::filesystem::path& package_dir, std::string message);

// The last-write time of `path` (following links) in nanoseconds since the
// epoch, or none when the file system reports no attributes for it.
std::optional<std::int64_t> file_write_time(const std::filesystem::path& path);

// True when the file system reports attributes for `path` itself (a file, a
// folder, a link even when it leads nowhere).
bool has_entry(const std::filesystem::path& path);

// A fresh temporary file beside `target` on its way there: `target`'s stem,
// the process id and a per-process counter, ".part" (".Song.4242-7.part"),
// created exclusively (never an existing file).
Result<core::AtomicFile, std::error_code> temp_file_beside(const std::filesystem::path& target);

// The rest of `response`'s body, read in pieces of 64 KiB into a buffer
// reserved at the announced length (at most `limit`), the body held to
// `limit` bytes (`net::Response::limit_body`): none when it is larger
// (announced or received). After each piece, when the answer announced a
// length (not 0), stores the fraction received into `progress` (when given)
// and asks for a repaint.
Result<std::optional<std::string>, net::TransportError> read_limited_body(net::Response& response, std::uint64_t limit,
                                                                          core::ProgressCell* progress,
                                                                          const core::RepaintRequest& repaint);

// Moves the finished `file` into `folder` under the first free name for
// `stem` and `extension` (unique_file_path), taking the next free one when
// another writer claimed a name first. Returns the name claimed.
Result<std::string, std::error_code> claim_free_name(core::AtomicFile& file, const std::filesystem::path& folder,
                                                     std::string_view stem, std::string_view extension);

// Why a downloaded sound that is no whole file of its kind is refused.
inline constexpr std::string_view kNotWholeAudioMessage =
    "the download stopped before the end of the file, or it is not a sound file";

// Whether the written file `file` is a whole sound file: ffprobe reads it,
// it has sound and a length, its packets reach that length
// (media::media_read_length_ms, within 1 s or 2 %: an MP3 cut short may
// still claim its whole length) and, when `listed_seconds` (the length the
// catalogue gives; 0: unknown) is given, they reach that too (within 2 s or
// 5 %). Errors: kNotWholeAudioMessage (the reason logged).
Result<void, std::string> check_whole_audio(const std::filesystem::path& file, std::uint32_t listed_seconds = 0);

}  // namespace kr::library::music_detail

namespace kr::library {

// The first free file name in `folder`: stem + "." + extension, else stem +
// " 2." + extension, " 3.", ... A name is taken by any entry (a folder too).
// The name alone, not the joined path.
std::string unique_file_path(const std::filesystem::path& folder, std::string_view stem,
                             std::string_view extension);

}  // namespace kr::library
