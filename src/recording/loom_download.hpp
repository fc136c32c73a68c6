#pragma once
// Importing a video shared through Loom, second half: the source that
// loom_lookup.hpp found, fetched into one MP4 file. An Mp4 source is
// streamed to disk; an Hls source has its best variant and audio rendition
// fetched into a work folder beside the output and copied by ffmpeg into an
// MP4 without re-encoding.
//
// The import worker passes a temporary output path (the final name with the
// extension "mp4.part"), renames it when the call succeeds and deletes it
// when it fails: neither call removes its output on failure. Both run on the
// caller's thread, call `progress` there, and read `cancel` between pieces
// of the body (direct download) or between files (HLS), and while waiting on
// a stalled connection; never during ffmpeg. Both take at most the settings'
// `max_video_bytes` in all, and fail when less than 1 KiB per second
// arrives over `low_speed_period` ("Could not reach Loom (less than 1024
// bytes per second arrived for 60 seconds). ...").

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "net/http_client.hpp"
#include "recording/hls_playlist.hpp"
#include "recording/loom_lookup.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// The most one file of an HLS presentation may take: a part is a few
// seconds of the video, and one that goes on is refused long before the
// video's own limit.
inline constexpr std::uint64_t kLoomPartLimit = std::uint64_t{256} << 20;

// Receives the share done, 0 to 1.
using LoomProgress = std::function<void(double fraction)>;

// Streams the file at `url` into `output` (replacing it) through one 256 KiB
// buffer, reporting received / Content-Length when the length is known.
// Capture errors: "cancelled"; "Could not reach Loom (...)"; "Loom refused
// the download (<status>). Try again in a moment."; "The download from Loom
// stopped before the end. Try again." for a body shorter than its length
// (the partial file stays); "The Loom video is larger than 8 GiB, the most
// Kestrova imports." (the settings' limit); "What Loom sent is not a whole
// video: ..." when the file fails `check_whole_video` (a server that closed
// early without a length, or went on after the video). Io for the output
// file.
Result<void, RecordingError> loom_download_file(std::string_view url, const std::filesystem::path& output,
                                                const LoomProgress& progress, const std::atomic<bool>& cancel,
                                                const LoomSettings& settings = {});

// Fetches the HLS presentation at `url` into `loom_work_folder(output)` and
// has ffmpeg copy its streams into the MP4 `output`. Progress rises to 0.95
// while files arrive. The CloudFront cookie of `url`'s query is sent with
// every request to `url`'s own host, and to no other host. The work folder is
// removed at the end whatever the outcome (and a stale one before the start).
// Capture errors besides those of the direct download: "Loom's playlist for
// this video is empty."; "Loom's playlist for this video could not be
// read." for a media playlist that `localize_media_playlist` refuses (its
// reason goes to the log); "Loom refused part of the video (<status>). Try
// again in a moment."; "Could not put the Loom video together: <ffmpeg's
// last error line>"; "A part of the Loom video is larger than 256 MiB, ..."
// for one file past kLoomPartLimit; "What Loom sent is not a whole video:
// ..." when the MP4 made fails `check_whole_video`. FfmpegNotFound; Io for
// the work folder and its files.
// ffmpeg reads only the local playlists and the files fetched beside them.
Result<void, RecordingError> loom_download_and_remux(std::string_view url, const std::filesystem::path& output,
                                                     const LoomProgress& progress, const std::atomic<bool>& cancel,
                                                     const LoomSettings& settings = {});

// A file name (without extension) from a video's title: "Loom video" for
// none; otherwise the title without ? / \ * " ' ` < > | : and control
// characters (U+0000 to U+001F, U+007F to U+009F), trimmed, trailing dots
// removed, trimmed again, cut to 100 characters; "Loom video" when nothing
// is left.
std::string sanitize_import_file_name(const std::optional<std::string>& title);

// Whether `file` is a whole MP4 (or MOV) file: its top-level boxes, from an
// "ftyp" first, follow each other to the file's last byte, none cut short
// and nothing else after them, and one is the index ("moov"). Errors: a
// sentence saying where it is not.
Result<void, std::string> check_mp4_boxes(const std::filesystem::path& file);

// `check_mp4_boxes`, then ffprobe reads the file as a video
// (`ffprobe_json`) whose last second is there (media::media_reaches_its_end).
// Errors: a sentence for the log.
Result<void, std::string> check_whole_video(const std::filesystem::path& file);

// The steps of the download, for tests.
//
// `output` with its last extension replaced by "parts" (added when it has none).
std::filesystem::path loom_work_folder(const std::filesystem::path& output);
// The text at `url` (sent with `cookie` when given), decoded as UTF-8 with
// invalid bytes replaced; at most 10 MiB.
Result<std::string, RecordingError> loom_fetch_text(const net::Client& client, std::string_view url,
                                                    const std::optional<std::string>& cookie);
// ffmpeg's arguments for the local playlists `inputs` (names in the work
// folder: the video's, then the audio's if any), the `files` they name and
// the absolute `output`. The inputs may read local files only
// ("-protocol_whitelist file,crypto") and only files with the extensions of
// `files` ("-allowed_extensions", sorted, each once).
std::vector<std::string> loom_remux_arguments(const std::vector<std::string>& inputs,
                                              const std::vector<PlaylistFile>& files,
                                              const std::filesystem::path& output);
// The last line of an error output (its final line ending not counting as
// an empty line), or "ffmpeg failed" when the output is empty.
std::string last_error_line(std::string_view error_output);

}  // namespace kr::recording
