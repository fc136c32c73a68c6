#pragma once
// Music downloads: the one HTTP download that every music and audio-link
// fetch uses (size limit, time limit, progress, messages), the write through
// a partial file, the recognition of audio by its first bytes, the rule that
// makes a safe file name of an id, the test for Jamendo addresses, the
// download of a picked Jamendo track into a project folder with its credit
// side file, and the jobs that fetch one track or the covers of a list.
//
// Files land through a partial file of their own beside the target (the
// target's stem, the process id and a counter, ".part", created
// exclusively) that is renamed over the target; any failure removes it. Two
// jobs fetching one file at once therefore never mix their bytes: the file
// holds one whole download or the other.
//
// No log line holds a download address with its query: Jamendo addresses
// carry client ids and shared links are secrets.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "core/progress_cell.hpp"
#include "library/music/music_track.hpp"
#include "core/repaint.hpp"

namespace kr::library {

// The registered domains of the services whose addresses the music features
// treat specially. Tests keep the defaults and route the names below them to
// their loopback server.
struct MusicHosts {
  // Jamendo: audio and cover addresses are accepted on this domain and its
  // subdomains only.
  std::string jamendo_domain = "jamendo.com";
  // Dropbox: share links on this domain are turned into direct downloads.
  std::string dropbox_domain = "dropbox.com";
};

// The largest track or linked audio file (150 MiB) and the largest cover
// image (2 MiB). Every limit fails with the same message naming 150 MB.
inline constexpr std::uint64_t kMusicFileLimit = 157'286'400;
inline constexpr std::uint64_t kCoverImageLimit = 2'097'152;
// The longest stem `safe_file_stem` gives, in characters.
inline constexpr std::size_t kSafeStemLength = 80;

inline constexpr std::string_view kTooLargeMessage = "that file is too large (over 150 MB)";

// A body received whole, with the answer's Content-Disposition value.
struct DownloadedFile {
  std::string body;
  std::optional<std::string> contentDisposition;
};

// GETs `url` with the user agent "Kestrova" within 180 s for the whole
// request, redirects followed (at most 5; from an https address to https
// only, from an http one to either), and returns the body of at most
// `limit` bytes. After each piece of the body,
// when the answer announced a length (not 0), stores the fraction received
// into `progress` (when given) and asks for a repaint; without a length the
// progress is left alone. Errors:
//   status 400 or above     "download failed: the server answered <status>"
//   no answer               "download failed: " + the client's description
//   announced over `limit`  kTooLargeMessage, before any of the body is read
//   received over `limit`   kTooLargeMessage (at most limit + 1 bytes read)
//   broken body             "download failed: " + the client's description
Result<DownloadedFile, std::string> download_to_memory(std::string_view url, std::uint64_t limit,
                                                       core::ProgressCell* progress, const core::RepaintRequest& repaint);

// Writes `bytes` to `path` with `core::atomic_write` (a temporary file
// beside it, flushed and renamed over it). The error is `could_not_save`'s
// sentence naming `path`, with `what` ("the image") before it when given;
// the temporary file is removed on every failure.
Result<void, std::string> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                                std::string_view what = {});

// The audio format of a file by its first bytes: "aiff", "mp3", "ogg",
// "wav", "flac", "m4a" or "aac"; none for anything else and for fewer than
// 12 bytes.
std::optional<std::string_view> sniff_audio_format(std::string_view bytes);

// `text` made safe as a file name: only letters and digits of any script and
// the characters space ' ( ) , - _ are kept (everything else is dropped, not
// replaced), at most kSafeStemLength of them, white space trimmed at both
// ends. May be empty.
std::string safe_file_stem(std::string_view text);

// True for an address that begins with "https://" (exactly) and whose host
// (up to the first "/" or "?") is the Jamendo domain or ends in "." and the
// domain; compared exactly, so a port or any upper-case letter fails.
bool is_jamendo_url(std::string_view url, const MusicHosts& hosts = {});

// The name under which a track's audio lies in a project folder: Jamendo
// "jamendo_" + safe_file_stem(id) + ".mp3"; library the `download` as it
// is; own the id without its leading "file:" prefixes.
std::string track_audio_file_name(const Track& track);

// Fetches a Jamendo track into the `assets` folder of the package
// `package_dir` (made when missing, inside the existing package only) as
// track_audio_file_name(track) with its credit side file, and returns that
// name. A file already there under the name is used as it is, without any
// request; the credit side file is written anew either way (a failure to
// write it is ignored). Errors: "not a Jamendo download", "this track's
// licence does not allow it under a video" (neither refused track reaches
// the network), "the project folder no longer exists" (also when the
// package goes during the download: nothing makes it again), "Jamendo did
// not send an MP3", the folder or file that could not be written, and the
// messages of `download_to_memory`.
Result<std::string, std::string> jamendo_download(const Track& track, const std::filesystem::path& package_dir,
                                                  core::ProgressCell* progress, const core::RepaintRequest& repaint,
                                                  const MusicHosts& hosts = {});

// What a track job (a Jamendo download or a link import) sends: the file
// name inside the package's `assets` folder, or a message for the user.
using MusicJobReply = Result<std::string, std::string>;

// The track job thread's body: runs `jamendo_download`, sends its one result
// (ignoring a closed channel), asks for a repaint.
void track_download_worker(core::Sender<MusicJobReply> sender, Track track, std::filesystem::path package_dir,
                           std::shared_ptr<core::ProgressCell> progress, core::RepaintRequest repaint, MusicHosts hosts = {});

// Starts `track_download_worker` on a thread of its own.
core::Receiver<MusicJobReply> spawn_track_download(Track track, std::filesystem::path package_dir,
                                                   std::shared_ptr<core::ProgressCell> progress, core::RepaintRequest repaint,
                                                   MusicHosts hosts = {});

// A cover image on disk.
struct CoverReady {
  std::string id;
  std::filesystem::path path;

  friend bool operator==(const CoverReady&, const CoverReady&) = default;
};

// One cover to fetch: the track's id and its image address.
struct CoverJob {
  std::string id;
  std::string image;

  friend bool operator==(const CoverJob&, const CoverJob&) = default;
};

// The cover cache: "jamendo" in the per-user cache folder; none without one
// (no covers are fetched then).
std::optional<std::filesystem::path> jamendo_cover_folder();

// The covers to fetch for `tracks`, in their order: each track whose id has
// no entry in `known` and whose image is a Jamendo address. A track listed
// twice is collected twice.
template <class Known>
std::vector<CoverJob> tracks_needing_covers(std::span<const Track> tracks, const Known& known,
                                            const MusicHosts& hosts = {}) {
  std::vector<CoverJob> jobs;
  for (const Track& track : tracks) {
    if (known.contains(track.id) || !track.image || !is_jamendo_url(*track.image, hosts)) continue;
    jobs.push_back(CoverJob{track.id, *track.image});
  }
  return jobs;
}

// The cover thread's body: creates `folder` when missing, then for each job
// in order takes "<safe_file_stem(id)>.jpg" in it when it is a regular file,
// or downloads it (at most kCoverImageLimit) and writes it there, and sends a
// CoverReady for each cover on disk, asking for a repaint each time. Any
// failure skips the job silently; a closed channel does not stop the
// downloads, so their files still land in the cache.
void cover_download_worker(core::Sender<CoverReady> sender, std::filesystem::path folder, std::vector<CoverJob> jobs,
                           core::RepaintRequest repaint);

}  // namespace kr::library
