#pragma once
// ffmpeg as the recording library runs it: the one executable of the process,
// the base command every capture and joining child starts from, the
// capability listings ("-encoders", "-filters", "-devices"), and the reader
// that turns a child's error stream into recorder log lines.
//
// The executables are found once per process by media's `locate_tool`
// (`KR_FFMPEG` / `KR_FFPROBE`, then beside the program, then PATH, then the
// fixed folders) and never looked up again: an ffmpeg installed while the
// program runs is seen after a restart.

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/process.hpp"
#include "recording/recorder_log.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// The process's ffmpeg and ffprobe, or FfmpegNotFound.
Result<std::filesystem::path, RecordingError> ffmpeg_path();
Result<std::filesystem::path, RecordingError> ffprobe_path();

// A new command for the process's ffmpeg with the leading arguments
// "-hide_banner" "-loglevel" "warning" and no console window; callers append
// their own arguments (a later "-loglevel" overrides this one) and set the
// streams and working folder. The standard input stays open to a pipe when
// the caller asks for one, so that "q" can end a capture. FfmpegNotFound when
// there is no ffmpeg.
Result<platform::Command, RecordingError> ffmpeg_command();

// The three listings the capability questions read, and their flags.
enum class FfmpegListing { Encoders, Filters, Devices };
std::string_view listing_flag(FfmpegListing listing);

// What the installed ffmpeg offers, each listing asked of ffmpeg at most once
// and then kept: concurrent first askers wait for the one run.
class FfmpegListings {
 public:
  // How a listing's text is got; `ffmpeg_list_text` for the process's.
  using ListText = std::function<std::string(std::string_view flag)>;
  explicit FfmpegListings(ListText list_text) : list_text_(std::move(list_text)) {}
  FfmpegListings(const FfmpegListings&) = delete;
  FfmpegListings& operator=(const FfmpegListings&) = delete;

  // The listing's text, got on first use.
  const std::string& text(FfmpegListing listing);
  // True when a line of the listing has `name` as its second word (words
  // separated by Unicode white space; exact and case-sensitive: "x11grab"
  // matches " D  x11grab  X11 screen capture", a name found in another place
  // of a line or merely beginning a longer word does not).
  bool lists(FfmpegListing listing, std::string_view name);

  // Forgets the listings. Only for tests, while no other thread asks.
  void forget();

 private:
  struct Cache {
    std::mutex mutex;
    std::atomic<bool> ready{false};
    std::string text;
  };
  ListText list_text_;
  std::array<Cache, 3> caches_;
};

// The text ffmpeg prints for `flag` ("-encoders", "-filters", "-devices"):
// the base command with "-nostdin" and the flag, run to completion within the
// short-run limit, its standard output decoded lossily (the exit status is
// not looked at). Empty when ffmpeg is missing or does not start, so every
// question about that listing is answered no.
std::string ffmpeg_list_text(std::string_view flag);

// The process's listings, and the question asked of them.
FfmpegListings& process_ffmpeg_listings();
bool ffmpeg_lists(FfmpegListing listing, std::string_view name);

// A line sink for the error stream of an ffmpeg child (set it as the
// command's `stderr_line_sink` with a piped error stream): every line, empty
// ones included, becomes the warning "ffmpeg: <line>" of `source` in `log`.
// Bytes that are not UTF-8 are replaced by U+FFFD and the stream is read to
// its end, so the child never blocks on a full pipe. The sink holds its own
// handle of the log.
platform::StderrLineSink ffmpeg_stderr_sink(std::string source, RecorderLog log);

// Forgets the tool locations, the listings and the encoder choice, so that a
// test can point KR_FFMPEG, KR_FFPROBE or KR_VIDEO_ENCODER elsewhere. Only for
// tests, while no other thread uses them.
void reset_recording_tools_for_testing();

}  // namespace kr::recording
