#pragma once
// The encoder child of one audio writer session: ffmpeg reading the session's
// samples on its standard input. It runs like every capture child: the base
// command of `ffmpeg_command()` with "-nostdin", its command line logged
// first (the debug line "Spawning ffmpeg <arguments>" of its label), and
// everything it prints on its error stream copied into the recorder log.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "platform/process.hpp"
#include "recording/recorder_log.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// A running encoder; move-only. Dropping it without finishing kills it.
class AudioEncoder {
 public:
  AudioEncoder(platform::Process process, std::string label) : process_(std::move(process)), label_(std::move(label)) {}

  // Writes all of `bytes` to the encoder's input, blocking while the pipe is
  // full. Errors: Io at the path "ffmpeg stdin" with the system's error
  // (`broken_pipe` once the encoder has ended).
  Result<void, RecordingError> write(std::span<const std::byte> bytes);

  int pid() const { return process_.pid(); }

 private:
  friend Result<void, RecordingError> finish_audio_encoder(AudioEncoder encoder);
  platform::Process process_;
  std::string label_;
};

// Starts ffmpeg with `arguments` in `working_folder`, its log lines in `log`
// under `label`. Errors: FfmpegNotFound; Io at the path "ffmpeg" when the
// process cannot be made.
Result<AudioEncoder, RecordingError> spawn_audio_encoder(std::vector<std::string> arguments,
                                                         const std::filesystem::path& working_folder, RecorderLog log,
                                                         std::string label);

// Closes the encoder's input and waits for it without limit. Errors: Io at the
// path "ffmpeg" when the wait fails; Capture "<label>: ffmpeg exited with
// <status>" for any end but exit code 0.
Result<void, RecordingError> finish_audio_encoder(AudioEncoder encoder);

}  // namespace kr::recording
