#pragma once
// The recording's screen video as the agent's host reads it: JPEG stills at
// given times, and the motion sections of the whole video (the motion
// measure of agent/motion), kept per process so that a recording is
// measured once.
//
// Every read is one ffmpeg child that the caller's thread waits for; an
// abandon flag that is or becomes set kills it at once (within 50 ms) and the
// call answers agent::kAgentRequestAbandoned. A still that takes longer than
// kStillTimeLimit is killed as well. The video is the package's own
// recording: a path that names no regular file (a named pipe would block
// ffmpeg for good) is refused before ffmpeg starts.
//
// Error texts are the model's: "could not read the video: " and the cause,
// "no frame at 12.3 s", "could not read the video", "busy" (a broken
// motion cache), ffmpeg's not-found text.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "agent/host.hpp"
#include "agent/motion_section.hpp"
#include "agent/text_result.hpp"
#include "app/agent/guarded_list.hpp"

namespace kr::app {

// The longest one still may take.
inline constexpr std::chrono::seconds kStillTimeLimit{30};
// Stills are this wide, their height in proportion (even).
inline constexpr std::uint32_t kStillWidth = 768;
// Motion is measured in grey frames this wide, two a second.
inline constexpr std::uint32_t kMotionFrameWidth = 640;

// The size of the motion frames of a video of `width` x `height` (each at
// least 1): 640 wide and 2 x h high, h being 640 x height / width / 2 taken
// to the nearest whole number (halves away from zero), at least 2 high. A
// 1920 x 1080 video gives 640 x 360, 1080 x 1920 gives 640 x 1138, 10,000 x
// 10 gives 640 x 2.
std::pair<std::uint32_t, std::uint32_t> motion_frame_size(std::uint32_t width, std::uint32_t height);

// The ffmpeg arguments (after the shared ones of media::ffmpeg_base_command)
// that write the grey motion frames of `video` (an absolute path) to the
// standard output: the input, "-vf fps=2,scale=640:<height>,format=gray",
// "-f rawvideo -".
std::vector<std::string> motion_frame_arguments(const std::filesystem::path& video, std::uint32_t height);

// One JPEG still of `video` at `time_ms` of its own time: 768 pixels wide,
// JPEG quality scale 5. A recording's fMP4 playlist is cut at the segment
// holding the time and decoded up to it (its demuxer cannot seek); any other
// file is seeked by the demuxer. Errors: ffmpeg's not-found text; "could not
// read the video: " + the cause (the path, ffmpeg that cannot start or be
// read, "ffmpeg took longer than 30 s" after `time_limit`, killed); "no frame
// at <seconds with one decimal> s" when ffmpeg wrote nothing (a time past the
// end).
agent::TextResult<agent::JpegImage> grab_still(const std::filesystem::path& video, double time_ms,
                                               const std::atomic<bool>* abandon,
                                               std::chrono::seconds time_limit = kStillTimeLimit);

// The motion sections of the whole of `video`, measured now (nothing is
// cached): ffmpeg's grey frames of motion_frame_size(width, height) fed to an
// agent::MotionTracker, at most three frames in memory. Reading stops at the
// end of the stream or its first read error; an incomplete last frame is
// dropped; the exit status is not looked at. Errors: ffmpeg's not-found
// text; "could not read the video: " + the cause when ffmpeg cannot start;
// "could not read the video" when fewer than three frames came.
agent::TextResult<std::vector<agent::MotionSection>> measure_motion(const std::filesystem::path& video,
                                                                    std::uint32_t width, std::uint32_t height,
                                                                    const std::atomic<bool>* abandon);

// What tells one measured video from another: its path (compared as a path,
// component by component), size and last-write time, so that a recording
// appended to or cut since is measured again.
struct MotionCacheKey {
  std::filesystem::path path;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;

  friend bool operator==(const MotionCacheKey&, const MotionCacheKey&) = default;
};

// The key of the file at `video` now (links followed); none when its
// attributes cannot be read.
std::optional<MotionCacheKey> motion_cache_key(const std::filesystem::path& video);

// Measured videos and their sections. Entries are only added, never changed
// or removed; the first entry of a key answers for it. Thread-safe.
class MotionCache {
 public:
  struct Entry {
    MotionCacheKey key;
    std::vector<agent::MotionSection> sections;
  };

  // The sections of `key`, none when it was not measured; "busy" when the
  // cache is broken.
  agent::TextResult<std::optional<std::vector<agent::MotionSection>>> find(const MotionCacheKey& key);
  // Adds an entry; "busy" when the cache is broken (nothing is kept).
  agent::TextResult<void> add(MotionCacheKey key, std::vector<agent::MotionSection> sections);

 private:
  GuardedList<Entry> entries_;
};

// The cache every host of the process shares.
MotionCache& process_motion_cache();

// The host's motion reading: the cached sections of `video` when its key is
// in `cache`, else `measure_motion` and, on success, an entry for the key it
// had before the measurement. The cache's lock is held only to look and to
// add, never while ffmpeg runs; two requests measuring one video at once
// both measure and both add.
agent::TextResult<std::vector<agent::MotionSection>> read_motion_sections(const std::filesystem::path& video,
                                                                          std::uint32_t width, std::uint32_t height,
                                                                          const std::atomic<bool>* abandon,
                                                                          MotionCache& cache);

}  // namespace kr::app
