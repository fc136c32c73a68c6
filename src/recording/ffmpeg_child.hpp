#pragma once
// The ffmpeg children of the capture workers: the display recorder's grabber
// (one per session, ended by the quit command "q"), the camera reader (raw
// frames on its standard output), and the encoders of the camera repeater and
// the audio writers (data written to their standard input, ended by closing
// it). Every child:
// - starts from `ffmpeg_command()` ("-hide_banner -loglevel warning"), with
//   "-nostdin" added unless it takes commands, then the caller's arguments;
// - has its command line logged first, as the debug line
//   "Spawning ffmpeg <arguments joined by spaces>" of its label;
// - has everything it prints on its error stream copied into the recorder log
//   as the warnings "ffmpeg: <line>" of its label, by the process's draining
//   thread (the reader), so no line of it reaches an error value here (a
//   child with `FfmpegPipes::info_lines` hands its informational lines there
//   instead);
// - always has its standard input on a pipe; its standard output is a pipe
//   only for the camera reader, the null device otherwise.
//
// A worker owns its FfmpegChild alone and ends it with exactly one of the
// three stop operations, which consume it. A child dropped without a stop is
// still ended: "q" when it takes commands, its input closed, a bounded wait
// for it to finish its files (`kDropGrace`), then SIGKILL. A grabber whose
// input has merely closed goes on grabbing, so it is never left running.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/result.hpp"
#include "platform/process.hpp"
#include "recording/recorder_log.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// How long `quit_ffmpeg` waits for a child to obey "q" before it kills it.
inline constexpr std::chrono::milliseconds kQuitDeadline{8000};
// How long a dropped child may take to finish its files before it is killed.
inline constexpr std::chrono::milliseconds kDropGrace{3000};

// How a child is wired.
struct FfmpegPipes {
  // The child reads interactive commands ("q") from its standard input: no
  // "-nostdin". Only the display recorder's grabber does.
  bool takes_commands = false;
  // The child's standard output is a pipe (the camera reader's frames);
  // otherwise the null device.
  bool pipe_stdout = false;
  // When set, the child also prints its informational lines ("-loglevel
  // level+info", no progress lines), and each of them goes here, without its
  // level tag, instead of the log (the display recorder reads the time of
  // its first grab from them); warnings and errors still reach the log as
  // before. Called on the process's draining thread, so it must be quick.
  platform::StderrLineSink info_lines;
};

// One running ffmpeg child of a capture worker. Move-only; used by one
// thread at a time.
class FfmpegChild {
 public:
  FfmpegChild(FfmpegChild&&) noexcept = default;
  FfmpegChild& operator=(FfmpegChild&& other) noexcept;
  FfmpegChild(const FfmpegChild&) = delete;
  FfmpegChild& operator=(const FfmpegChild&) = delete;
  // Ends a child that no stop operation took (see the file comment).
  ~FfmpegChild();

  // The owning worker's name ("DisplayRecorder"): the source of the child's
  // log lines and the first word of its error texts.
  const std::string& label() const { return label_; }
  int pid() const;

  // Writes all of `bytes` to the child's standard input, blocking while the
  // pipe is full. `broken_pipe` once the child has closed its input or ended.
  Result<void, std::error_code> write_stdin(std::span<const std::byte> bytes);
  Result<void, std::error_code> write_stdin(std::string_view bytes);
  // Hands `bytes` to the pipe by reference (see platform::Process::lend_stdin):
  // the memory must stay unchanged until the child has read it, which is
  // certain for all but the last `stdin_pipe_capacity()` bytes handed over.
  Result<void, std::error_code> lend_stdin(std::span<const std::byte> bytes);
  std::size_t stdin_pipe_capacity() const;

  // The exit status once the child has ended by itself, nullopt while it runs.
  Result<std::optional<platform::ExitStatus>, std::error_code> try_wait();

  // Kills the child (SIGKILL) without waiting for it; another thread may be
  // writing to it meanwhile, and its write then fails. The child is still
  // ended by one of the stop operations.
  void kill_now();

  // Changes how long this child may take to finish when dropped.
  void set_drop_grace(std::chrono::milliseconds grace) { drop_grace_ = grace; }

 private:
  friend struct FfmpegChildAccess;  // the spawn and stop operations
  FfmpegChild(std::shared_ptr<platform::Process> process, std::string label, FfmpegPipes pipes)
      : process_(std::move(process)), label_(std::move(label)), pipes_(pipes) {}
  void end_dropped() noexcept;

  // Shared only with the FfmpegOutput of a camera reader, which reads the
  // standard output on another thread.
  std::shared_ptr<platform::Process> process_;
  std::string label_;
  FfmpegPipes pipes_;
  bool stdin_open_ = true;
  std::chrono::milliseconds drop_grace_ = kDropGrace;
};

// The read end of a child's standard output, for the thread that reads the
// camera's frames. It stays usable after the child was stopped (the reads
// then see the end of the stream). One thread reads at a time.
class FfmpegOutput {
 public:
  // One read: the count placed at the start of `buffer`, 0 at the end.
  Result<std::size_t, std::error_code> read(std::span<std::byte> buffer);
  // As `read`, giving up after `timeout` (nullopt: nothing arrived).
  Result<std::optional<std::size_t>, std::error_code> read_for(std::span<std::byte> buffer,
                                                               std::chrono::milliseconds timeout);
  // Reads until `buffer` is full or the stream ends; the count read.
  Result<std::size_t, std::error_code> read_full(std::span<std::byte> buffer);

 private:
  friend struct FfmpegChildAccess;
  explicit FfmpegOutput(std::shared_ptr<platform::Process> process) : process_(std::move(process)) {}
  std::shared_ptr<platform::Process> process_;
};

// A child whose standard output its caller reads.
struct FfmpegReader {
  FfmpegChild child;
  FfmpegOutput output;
};

// Starts ffmpeg with `arguments` in `working_folder`; the child's log lines go
// to `log` under `label`. Errors: FfmpegNotFound (nothing logged), or Io with
// the path "ffmpeg" and the system's error when the process cannot be made
// (a missing working folder among others; the command line is logged first).
Result<FfmpegChild, RecordingError> spawn_ffmpeg(std::vector<std::string> arguments,
                                                 const std::filesystem::path& working_folder, RecorderLog log,
                                                 std::string label, FfmpegPipes pipes = {});

// `spawn_ffmpeg` without commands and with a piped standard output, which it
// hands out beside the child.
Result<FfmpegReader, RecordingError> spawn_ffmpeg_with_stdout(std::vector<std::string> arguments,
                                                              const std::filesystem::path& working_folder,
                                                              RecorderLog log, std::string label);

// Ends the child at once: closes its input, SIGKILL, waits and lets the
// reader finish. Never fails; gives the child's exit status when it could be
// reaped (for logs), which callers may ignore.
std::optional<platform::ExitStatus> kill_ffmpeg(FfmpegChild child);

// Ends an encoder at the end of its input: closes its standard input and
// waits for it without limit. Errors: Io with the path "ffmpeg" when the wait
// fails; the exit error of `ffmpeg_exit_result`.
Result<void, RecordingError> finish_ffmpeg(FfmpegChild child);

// Ends an encoder at the end of its input as `finish_ffmpeg` does, for as
// long as it makes progress: `progress` (asked on this thread now and then)
// gives a number that changes while the child works, such as the size of its
// files; once it has stayed the same for `stall`, the child is killed
// (SIGKILL) and reports that status. Errors as `finish_ffmpeg`.
Result<void, RecordingError> finish_ffmpeg_while_progressing(FfmpegChild child,
                                                             const std::function<std::uint64_t()>& progress,
                                                             std::chrono::milliseconds stall);

// Ends the display recorder's grabber: writes "q\n" to its standard input
// (a failure, as from a child that has already ended, is ignored) and waits
// for it to finish its files, at most `deadline`; a child still running then
// is killed (SIGKILL) and reports that status. Errors as `finish_ffmpeg`.
Result<void, RecordingError> quit_ffmpeg(FfmpegChild child, std::chrono::milliseconds deadline = kQuitDeadline);

// Routes the lines of a child started with "-loglevel level+info": a line
// tagged "[info]" (or quieter: verbose, debug, trace) goes to `info` without
// its tag, any other to `warnings` without its tag (a context such as
// "[x11grab @ 0x5562] " stays in front). A line without a tag continues the
// line before it and goes where that one went.
platform::StderrLineSink level_tagged_sink(platform::StderrLineSink info, platform::StderrLineSink warnings);

// How a stopped child's exit status is judged: success for exit code 0, else
// Capture "<label>: ffmpeg exited with <status>", the status as
// `ExitStatus::text()` gives it ("exit code: 1", "exit code: 0xc0000005" for
// codes with the top bit set, "signal: 9 (SIGKILL)").
Result<void, RecordingError> ffmpeg_exit_result(std::string_view label, const platform::ExitStatus& status);

// The file of one audio channel's session: "channel-<channel>-<kind>-<session>.m4a",
// such as channel-2-microphone-0.m4a. `kind` is "microphone" or "systemAudio".
std::string audio_channel_file_name(std::uint64_t channel, std::string_view kind, std::uint64_t session);

}  // namespace kr::recording
