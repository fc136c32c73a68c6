#include "media/key_frames.hpp"

#include <span>
#include <string>

#include "core/log.hpp"
#include "core/utf8.hpp"

namespace kr::media {

platform::Command key_frames_command(platform::Command base, const std::filesystem::path& input, InputOrigin origin,
                                     std::uint32_t width, std::uint32_t height) {
  base.args_from({"-skip_frame", "nokey"});
  for (auto& option : input_file_options(input, origin)) base.arg(std::move(option));
  base.arg("-i");
  base.arg(input.string());
  base.args_from({"-an", "-sn", "-dn", "-vf"});
  base.arg("scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=bilinear");
  base.args_from({"-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
  return base;
}

Result<std::size_t, MediaError> decode_key_frames(const std::filesystem::path& input, InputOrigin origin,
                                                  std::uint32_t width, std::uint32_t height,
                                                  const std::atomic<bool>& stop, const KeyFrameSink& sink) {
  KR_TRY_ASSIGN(platform::Command base, ffmpeg_base_command());
  platform::Command command = key_frames_command(std::move(base), input, origin, width, height);
  command.stdout_mode = platform::Stdio::Pipe;
  command.stderr_mode = platform::Stdio::Pipe;
  core::logger("kr_media::key_frames")->debug("starting {}", command.display());
  auto process = platform::Process::spawn(command);
  if (!process) return fail(MediaError::io_error(process.error()));
  const std::size_t frame_size = std::size_t{width} * height * 4;
  std::size_t count = 0;
  while (!stop.load()) {
    std::shared_ptr<std::uint8_t[]> pixels(new std::uint8_t[frame_size]);
    auto filled = process->read_stdout_full(std::as_writable_bytes(std::span(pixels.get(), frame_size)));
    if (!filled) return fail(MediaError::io_error(filled.error()));
    if (*filled == 0) break;
    if (*filled < frame_size) return fail(MediaError::probe("truncated frame from ffmpeg"));
    sink(count++, std::move(pixels));
  }
  if (stop.load()) return count;  // the decoder is killed with its process
  auto status = process->wait();
  if (!status) return fail(MediaError::io_error(status.error()));
  if (!status->success())
    return fail(MediaError::ffmpeg_failed(status->text(), core::utf8_lossy(process->finish_stderr())));
  return count;
}

}  // namespace kr::media
