#include "recording/ffmpeg_tools.hpp"

#include "core/log.hpp"
#include "core/utf8.hpp"
#include "media/ffmpeg.hpp"
#include "recording/encoder_args.hpp"

namespace kr::recording {

Result<std::filesystem::path, RecordingError> ffmpeg_path() {
  const auto& location = media::ffmpeg_location();
  if (!location) return fail(RecordingError::ffmpeg_not_found());
  return *location;
}

Result<platform::Command, RecordingError> ffmpeg_command() {
  KR_TRY_ASSIGN(std::filesystem::path program, ffmpeg_path());
  platform::Command command(std::move(program));
  command.no_console_window = true;
  // What the recorder's ffmpeg writes is part of a recording, which holds
  // what was typed while it ran.
  command.private_files = true;
  command.args_from({"-hide_banner", "-loglevel", "warning"});
  return command;
}

platform::StderrLineSink ffmpeg_stderr_sink(std::string source, RecorderLog log) {
  return [source = std::move(source), log = std::move(log)](std::string_view line) {
    log_warning(log, source, "ffmpeg: " + core::utf8_lossy(line));
  };
}

void reset_recording_tools_for_testing() {
  media::reset_media_tools_for_testing();
  forget_video_encoder_choice_for_testing();
}

}  // namespace kr::recording
