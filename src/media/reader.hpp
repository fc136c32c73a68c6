#pragma once
// The video frame reader: one ffmpeg child decodes a video file (or the HLS
// playlist of a recording) from a start time into raw RGBA frames of a chosen
// rate and size, read whole from its standard output.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "core/result.hpp"
#include "media/ffmpeg.hpp"
#include "media/media_error.hpp"
#include "platform/process.hpp"

namespace kr::media {

struct ReaderOptions {
  std::optional<double> fps;              // frame rate of the frames; 60 when absent
  std::optional<std::uint32_t> max_width;  // scale down to at most this width, never up
  double start_ms = 0;                     // source time where decoding starts
  InputOrigin origin = InputOrigin::Foreign;
};

// One decoded frame: `width` x `height` pixels of 4 bytes in the order red,
// green, blue, alpha, rows from top to bottom without gaps. Copies share the
// pixels.
struct Frame {
  std::shared_ptr<const std::uint8_t[]> data;
  double time_ms = 0;  // source time of the frame
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  std::size_t size_bytes() const { return std::size_t{width} * height * 4; }
  std::span<const std::uint8_t> pixels() const { return {data.get(), size_bytes()}; }
};

// The frame size a reader produces from a source size: with `max_width`
// below the source width, that width and the height scaled alike (rounded),
// both made even; otherwise the source size unchanged.
std::pair<std::uint32_t, std::uint32_t> reader_output_size(std::uint32_t source_width,
                                                           std::uint32_t source_height,
                                                           std::optional<std::uint32_t> max_width);

// The decoder's command: `base` (the shared ffmpeg command) with the start
// time ("-ss" with three decimals, only when above 0), the input options,
// the input, no audio, subtitle or data streams, the filter
// "fps=<fps>,scale=<width>:<height>:flags=bicubic" and raw RGBA frames on the
// standard output.
platform::Command reader_command(platform::Command base, const std::filesystem::path& input,
                                 const ReaderOptions& options, double fps, std::uint32_t width,
                                 std::uint32_t height);

// Owns its decoder: dropping a reader kills the decoder and waits for it.
// Each call needs exclusive use of the reader; it never seeks (a new start
// time needs a new reader).
class VideoReader {
 public:
  // Probes `path`, works out the frame size and starts the decoder.
  // Errors: FfmpegNotFound; the probe's error; Probe "<path>: no video
  // stream", or "<path>: video stream has no frame size" (no size from the
  // probe, or one that scales to nothing); Io when the decoder cannot start.
  static Result<VideoReader, MediaError> open(const std::filesystem::path& path, ReaderOptions options);

  VideoReader(VideoReader&&) noexcept = default;
  VideoReader& operator=(VideoReader&&) noexcept = default;

  // The next frame, blocking until all of it has arrived; nullopt at the end
  // of the stream (and again on every later call). Errors: Probe "truncated
  // frame from ffmpeg" when the output ends inside a frame; FfmpegFailed when
  // the decoder exits without success, whatever its error stream holds; Io
  // when reading or waiting fails.
  Result<std::optional<Frame>, MediaError> next_frame();

  const ReaderOptions& options() const { return options_; }
  const std::filesystem::path& path() const { return path_; }
  double fps() const { return fps_; }
  double duration_ms() const { return duration_ms_; }  // 0 when the probe gives none
  std::uint64_t frames_read() const { return frames_read_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // The video's size as shown (width and height swapped for a rotated video).
  std::uint32_t source_width() const { return source_width_; }
  std::uint32_t source_height() const { return source_height_; }

 private:
  VideoReader(platform::Process process) : process_(std::move(process)) {}
  Result<std::optional<Frame>, MediaError> finish();

  ReaderOptions options_;
  platform::Process process_;
  std::filesystem::path path_;
  double fps_ = 60;
  double duration_ms_ = 0;
  std::uint64_t frames_read_ = 0;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t source_width_ = 0;
  std::uint32_t source_height_ = 0;
  std::optional<MediaError> end_error_;  // kept once the decoder failed
};

// The same as `VideoReader::open` and `VideoReader::next_frame`.
Result<VideoReader, MediaError> video_reader_open(const std::filesystem::path& path, ReaderOptions options);
Result<std::optional<Frame>, MediaError> video_reader_next_frame(VideoReader& reader);

}  // namespace kr::media
