#pragma once
// ffmpeg as the recording library runs it: the one executable of the process,
// the base command every capture and joining child starts from, and the
// reader that turns a child's error stream into recorder log lines. What the
// installed ffmpeg offers is asked of media's `ffmpeg_lists`.
//
// The executables are found once per process by media's `locate_tool`
// (`KR_FFMPEG` / `KR_FFPROBE`, then beside the program, then PATH, then the
// fixed folders) and never looked up again: an ffmpeg installed while the
// program runs is seen after a restart.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/process.hpp"
#include "recording/recorder_log.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// The process's ffmpeg, or FfmpegNotFound. (ffprobe runs only through
// media's probe.)
Result<std::filesystem::path, RecordingError> ffmpeg_path();

// A new command for the process's ffmpeg with the leading arguments
// "-hide_banner" "-loglevel" "warning", no console window and private files
// (what it writes belongs to a recording, its owner's alone); callers append
// their own arguments (a later "-loglevel" overrides this one) and set the
// streams and working folder. The standard input stays open to a pipe when
// the caller asks for one, so that "q" can end a capture. FfmpegNotFound when
// there is no ffmpeg.
Result<platform::Command, RecordingError> ffmpeg_command();

// A line sink for the error stream of an ffmpeg child (set it as the
// command's `stderr_line_sink` with a piped error stream): every line, empty
// ones included, becomes the warning "ffmpeg: <line>" of `source` in `log`.
// Bytes that are not UTF-8 are replaced by U+FFFD and the stream is read to
// its end, so the child never blocks on a full pipe. The sink holds its own
// handle of the log.
platform::StderrLineSink ffmpeg_stderr_sink(std::string source, RecorderLog log);

// Forgets the tool locations, media's listings and the encoder choice, so that a
// test can point KR_FFMPEG, KR_FFPROBE or KR_VIDEO_ENCODER elsewhere. Only for
// tests, while no other thread uses them.
void reset_recording_tools_for_testing();

}  // namespace kr::recording
