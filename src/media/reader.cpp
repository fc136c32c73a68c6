#include "media/reader.hpp"

#include <cmath>

#include "core/log.hpp"
#include "core/utf8.hpp"
#include "media/numbers.hpp"
#include "media/probe.hpp"

namespace kr::media {
namespace {

namespace fs = std::filesystem;

std::uint32_t even(std::uint32_t value) { return value & ~std::uint32_t{1}; }

}  // namespace

std::pair<std::uint32_t, std::uint32_t> reader_output_size(std::uint32_t source_width,
                                                           std::uint32_t source_height,
                                                           std::optional<std::uint32_t> max_width) {
  if (!max_width || *max_width >= source_width) return {source_width, source_height};
  const double scaled = std::round(double(*max_width) * double(source_height) / double(source_width));
  const double clamped = std::clamp(scaled, 0.0, 4294967295.0);
  return {even(*max_width), even(static_cast<std::uint32_t>(clamped))};
}

platform::Command reader_command(platform::Command base, const fs::path& input, const ReaderOptions& options,
                                 double fps, std::uint32_t width, std::uint32_t height) {
  if (options.start_ms > 0) {
    base.arg("-ss");
    base.arg(seconds_text(options.start_ms));
  }
  for (auto& option : input_file_options(input, options.origin)) base.arg(std::move(option));
  base.arg("-i");
  base.arg(input.string());
  base.args_from({"-an", "-sn", "-dn", "-vf"});
  base.arg("fps=" + shortest_decimal_text(fps) + ",scale=" + std::to_string(width) + ":" +
           std::to_string(height) + ":flags=bicubic");
  base.args_from({"-f", "rawvideo", "-pix_fmt", "rgba", "-"});
  return base;
}

Result<VideoReader, MediaError> VideoReader::open(const fs::path& path, ReaderOptions options) {
  KR_TRY_ASSIGN(fs::path input, media_input_path(path));
  KR_TRY_ASSIGN(MediaInfo info, probe_media(input, options.origin));
  const StreamInfo* video = nullptr;
  for (const auto& stream : info.streams) {
    if (stream.codec_type == "video") {
      video = &stream;
      break;
    }
  }
  if (!video) return fail(MediaError::probe(path.string() + ": no video stream"));
  std::uint32_t source_width = video->width.value_or(0);
  std::uint32_t source_height = video->height.value_or(0);
  // ffmpeg turns rotated pictures upright while decoding: the frames have
  // the shown size, with width and height swapped for a quarter turn.
  const int rotation = display_rotation_degrees(*video);
  if (rotation == 90 || rotation == 270) std::swap(source_width, source_height);
  const auto [width, height] = reader_output_size(source_width, source_height, options.max_width);
  // Without a size no whole frame could ever be read while the decoder
  // writes into a pipe nobody drains.
  if (width == 0 || height == 0) return fail(MediaError::probe(path.string() + ": video stream has no frame size"));

  const double fps = options.fps.value_or(60.0);
  KR_TRY_ASSIGN(platform::Command base, ffmpeg_base_command());
  platform::Command command = reader_command(std::move(base), input, options, fps, width, height);
  command.stdout_mode = platform::Stdio::Pipe;
  command.stderr_mode = platform::Stdio::Pipe;
  core::logger("kr_media::reader")->debug("starting {}", command.display());
  auto process = platform::Process::spawn(command);
  if (!process) return fail(MediaError::io_error(process.error()));

  VideoReader reader(std::move(*process));
  reader.options_ = options;
  reader.path_ = path;
  reader.fps_ = fps;
  reader.duration_ms_ = media_duration_ms(info).value_or(0.0);
  reader.width_ = width;
  reader.height_ = height;
  reader.source_width_ = source_width;
  reader.source_height_ = source_height;
  return reader;
}

Result<std::optional<Frame>, MediaError> VideoReader::next_frame() {
  if (end_error_) return fail(*end_error_);
  const std::size_t size = std::size_t{width_} * height_ * 4;
  // The frame is read straight into the array it is handed out in.
  std::shared_ptr<std::uint8_t[]> pixels(new std::uint8_t[size]);
  auto filled = process_.read_stdout_full(std::as_writable_bytes(std::span(pixels.get(), size)));
  if (!filled) return fail(MediaError::io_error(filled.error()));
  if (*filled == 0) return finish();
  if (*filled < size) return fail(MediaError::probe("truncated frame from ffmpeg"));
  const double start = options_.start_ms > 0 ? options_.start_ms : 0.0;
  Frame frame;
  frame.time_ms = start + double(frames_read_) * 1000.0 / fps_;
  frame.width = width_;
  frame.height = height_;
  frame.data = std::move(pixels);
  ++frames_read_;
  return std::optional<Frame>(std::move(frame));
}

Result<std::optional<Frame>, MediaError> VideoReader::finish() {
  auto status = process_.wait();
  if (!status) return fail(MediaError::io_error(status.error()));
  if (status->success()) return std::optional<Frame>{};
  // A decoder that failed or crashed is an error even when it said nothing:
  // its missing frames must not pass for the end of the video.
  end_error_ = MediaError::ffmpeg_failed(status->text(), core::utf8_lossy(process_.finish_stderr()));
  core::logger("kr_media::reader")->warn("decoding {} failed: {}", path_.string(), end_error_->display());
  return fail(*end_error_);
}

Result<VideoReader, MediaError> video_reader_open(const fs::path& path, ReaderOptions options) {
  return VideoReader::open(path, std::move(options));
}

Result<std::optional<Frame>, MediaError> video_reader_next_frame(VideoReader& reader) { return reader.next_frame(); }

}  // namespace kr::media
