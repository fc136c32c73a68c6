#include "media/media_error.hpp"

#include "media/writer.hpp"

namespace kr::media {

MediaError MediaError::ffmpeg_not_found(MediaTool tool) {
  MediaError e;
  e.kind = Kind::FfmpegNotFound;
  e.tool = tool;
  return e;
}

MediaError MediaError::ffmpeg_failed(std::string status, std::string stderr_text) {
  MediaError e;
  e.kind = Kind::FfmpegFailed;
  e.status = std::move(status);
  e.stderr_text = std::move(stderr_text);
  return e;
}

MediaError MediaError::io_error(std::error_code code) {
  MediaError e;
  e.kind = Kind::Io;
  e.io = code;
  return e;
}

MediaError MediaError::probe(std::string message) {
  MediaError e;
  e.kind = Kind::Probe;
  e.message = std::move(message);
  return e;
}

std::string MediaError::display() const {
  switch (kind) {
    case Kind::FfmpegNotFound:
      if (tool == MediaTool::Ffprobe)
        return "ffprobe not found. Install it (apt install ffmpeg) or set KR_FFPROBE=/path/to/ffprobe";
      return "ffmpeg not found. Install it (apt install ffmpeg) or set KR_FFMPEG=/path/to/ffmpeg";
    case Kind::FfmpegFailed: return "ffmpeg failed (" + status + "): " + stderr_text;
    case Kind::Io:
      // A caller's misuse of a writer is no failure of the system: its
      // sentence stands alone.
      if (io.category() == writer_misuse_category()) return io.message();
      return "I/O: " + io.message();
    case Kind::Probe: return "probe: " + message;
  }
  return message;
}

}  // namespace kr::media
