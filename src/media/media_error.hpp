#pragma once
// The error of every media tool operation (probing, decoding, encoding).

#include <string>
#include <system_error>

namespace kr::media {

// The two outside programs the media operations run.
enum class MediaTool { Ffmpeg, Ffprobe };

struct MediaError {
  enum class Kind {
    FfmpegNotFound,  // `tool` could not be found
    FfmpegFailed,    // a tool ran and failed: `status`, `stderr_text`
    Io,              // starting a tool, a pipe or waiting failed: `io`
    Probe,           // the tool's output could not be read: `message`
  };

  Kind kind = Kind::Probe;
  MediaTool tool = MediaTool::Ffmpeg;
  std::string status;       // FfmpegFailed: the exit status text
  std::string stderr_text;  // FfmpegFailed: what the tool wrote to its error stream
  std::error_code io;       // Io
  std::string message;      // Probe

  static MediaError ffmpeg_not_found(MediaTool tool = MediaTool::Ffmpeg);
  static MediaError ffmpeg_failed(std::string status, std::string stderr_text);
  static MediaError io_error(std::error_code code);
  static MediaError probe(std::string message);

  // The text shown to the user:
  //   "ffmpeg not found. Install it (apt install ffmpeg) or set KR_FFMPEG=/path/to/ffmpeg"
  //   (the same naming ffprobe and KR_FFPROBE when ffprobe is missing);
  //   "ffmpeg failed (<status>): <stderr>" (also when ffprobe failed);
  //   "I/O: <system message>";  "probe: <message>"; a misuse of a writer
  //   (an `Io` error of `WriterMisuse`) shows its sentence alone.
  std::string display() const;

  friend bool operator==(const MediaError&, const MediaError&) = default;
};

}  // namespace kr::media
