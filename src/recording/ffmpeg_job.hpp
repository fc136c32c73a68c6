#pragma once
// One long ffmpeg re-encoding run as a job of the calling worker thread (the
// join of two recordings, the append of a video file): it reports the encoded
// length to a shared progress value, stops when the user cancels, turns a
// failed run into an error sentence, and removes its work folder on every
// failure.
//
// The caller builds the whole argument list, beginning with
// "-y" "-nostdin" "-hide_banner" "-loglevel" "error" "-progress" "pipe:1"
// "-nostats", so that ffmpeg prints its progress as key=value lines on its
// standard output and nothing else there; the outputs go into the work folder
// (ffmpeg's working folder), which the caller moves into place on success.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// At most this much of ffmpeg's error stream is kept (its end) for the
// failure sentence; the rest is read and dropped, so no amount of it stalls
// the run.
inline constexpr std::size_t kJobErrorTail = 1024 * 1024;

// Runs the process's ffmpeg with exactly `arguments` in `work_folder`.
// `progress.done()` follows the milliseconds encoded so far (never above
// `total_ms`); `cancel` is looked at for every line ffmpeg prints and at
// least every 100 ms. Errors, each after the work folder was removed with
// everything in it:
//   FfmpegNotFound;
//   Io with the work folder's path when ffmpeg cannot be started or waited for;
//   Capture "cancelled" when `cancel` was set (ffmpeg is killed first);
//   Capture "ffmpeg could not <context>: <ffmpeg's trimmed error output>"
//   for any other end than exit code 0 (`context` such as "join the projects").
Result<void, RecordingError> run_ffmpeg_job(std::vector<std::string> arguments,
                                            const std::filesystem::path& work_folder, std::string_view context,
                                            double total_ms, const core::Progress& progress,
                                            const core::CancelFlag& cancel);

// The same, handing each progress value (milliseconds encoded, at most
// `total_ms`) to `on_done` instead of storing it, for callers that map it
// into a larger range.
using JobProgressSink = std::function<void(std::uint64_t done_ms)>;
Result<void, RecordingError> run_ffmpeg_job(std::vector<std::string> arguments,
                                            const std::filesystem::path& work_folder, std::string_view context,
                                            double total_ms, const JobProgressSink& on_done,
                                            const core::CancelFlag& cancel);

// The progress a line of ffmpeg's "-progress" output gives: for
// "out_time_us=<n>" and "out_time_ms=<n>" (both microseconds) the
// milliseconds n / 1000, at most `total_ms` and at least 0, truncated; none
// for every other line and for a value that is not a decimal number.
std::optional<std::uint64_t> progress_from_line(std::string_view line, double total_ms);

// A finished process's error output as a failure sentence shows it: decoded
// as UTF-8 with ill-formed sequences replaced, white space trimmed at both
// ends.
std::string process_error_text(std::string_view stderr_bytes);

}  // namespace kr::recording
