#include "recording/audio_encoder.hpp"

#include "recording/ffmpeg_tools.hpp"

namespace kr::recording {

Result<void, RecordingError> AudioEncoder::write(std::span<const std::byte> bytes) {
  auto written = process_.write_stdin(bytes);
  if (!written) return fail(RecordingError::io("ffmpeg stdin", written.error()));
  return {};
}

Result<AudioEncoder, RecordingError> spawn_audio_encoder(std::vector<std::string> arguments,
                                                         const std::filesystem::path& working_folder, RecorderLog log,
                                                         std::string label) {
  KR_TRY_ASSIGN(platform::Command command, ffmpeg_command());
  std::string shown;
  for (const std::string& argument : arguments) shown += (shown.empty() ? "" : " ") + argument;
  command.arg("-nostdin");
  for (std::string& argument : arguments) command.arg(std::move(argument));
  command.working_dir = working_folder;
  command.stdin_mode = platform::Stdio::Pipe;
  command.stdout_mode = platform::Stdio::Null;
  command.stderr_mode = platform::Stdio::Pipe;
  command.stderr_line_sink = ffmpeg_stderr_sink(label, log);
  log_debug(log, label, "Spawning ffmpeg " + shown);
  auto process = platform::Process::spawn(command);
  if (!process) return fail(RecordingError::io("ffmpeg", process.error()));
  return AudioEncoder(std::move(*process), std::move(label));
}

Result<void, RecordingError> finish_audio_encoder(AudioEncoder encoder) {
  encoder.process_.close_stdin();
  auto status = encoder.process_.wait();
  if (!status) return fail(RecordingError::io("ffmpeg", status.error()));
  (void)encoder.process_.finish_stderr();
  if (!status->success()) return fail(RecordingError::capture(encoder.label_ + ": ffmpeg exited with " + status->text()));
  return {};
}

}  // namespace kr::recording
