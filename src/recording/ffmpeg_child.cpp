#include "recording/ffmpeg_child.hpp"

#include <algorithm>
#include <iterator>

#include "recording/ffmpeg_tools.hpp"

namespace kr::recording {

namespace fs = std::filesystem;

// The error stream's tail is never shown (its lines go to the log), so only
// a little of it is kept.
constexpr std::size_t kChildStderrTail = 4096;

struct FfmpegChildAccess {
  static FfmpegChild make(std::shared_ptr<platform::Process> process, std::string label, FfmpegPipes pipes) {
    return FfmpegChild(std::move(process), std::move(label), pipes);
  }
  static FfmpegOutput output(std::shared_ptr<platform::Process> process) { return FfmpegOutput(std::move(process)); }
  static std::shared_ptr<platform::Process>& process(FfmpegChild& child) { return child.process_; }

  static void close_stdin(FfmpegChild& child) {
    child.process_->close_stdin();
    child.stdin_open_ = false;
  }

  // Lets the reader copy the last lines into the log and releases the child.
  static void release(FfmpegChild& child) {
    child.process_->finish_stderr();
    child.process_.reset();
  }

  // The Io error of a wait that failed; the child is let go without waiting
  // for its reader.
  static RecordingError wait_failed(FfmpegChild& child, std::error_code error) {
    child.process_.reset();
    return RecordingError::io("ffmpeg", error);
  }

  static Result<void, RecordingError> judge(FfmpegChild& child, const platform::ExitStatus& status) {
    release(child);
    return ffmpeg_exit_result(child.label_, status);
  }

  static bool takes_commands(const FfmpegChild& child) { return child.pipes_.takes_commands; }
  static bool stdin_open(const FfmpegChild& child) { return child.stdin_open_; }
};

FfmpegChild& FfmpegChild::operator=(FfmpegChild&& other) noexcept {
  if (this != &other) {
    end_dropped();
    process_ = std::move(other.process_);
    label_ = std::move(other.label_);
    pipes_ = other.pipes_;
    stdin_open_ = other.stdin_open_;
    drop_grace_ = other.drop_grace_;
  }
  return *this;
}

FfmpegChild::~FfmpegChild() { end_dropped(); }

void FfmpegChild::end_dropped() noexcept {
  if (!process_) return;
  if (pipes_.takes_commands && stdin_open_) (void)process_->write_stdin(std::string_view("q\n"));
  process_->close_stdin();
  stdin_open_ = false;
  auto ended = process_->wait_for(drop_grace_);
  if (!ended || !*ended) {
    (void)process_->kill();
    (void)process_->wait();
  }
  process_->finish_stderr();
  process_.reset();
}

void FfmpegChild::kill_now() {
  if (process_) (void)process_->kill();
}

int FfmpegChild::pid() const { return process_ ? process_->pid() : -1; }

Result<void, std::error_code> FfmpegChild::write_stdin(std::span<const std::byte> bytes) {
  if (!process_ || !stdin_open_) return fail(std::make_error_code(std::errc::bad_file_descriptor));
  return process_->write_stdin(bytes);
}

Result<void, std::error_code> FfmpegChild::write_stdin(std::string_view bytes) {
  return write_stdin(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

Result<void, std::error_code> FfmpegChild::lend_stdin(std::span<const std::byte> bytes) {
  if (!process_ || !stdin_open_) return fail(std::make_error_code(std::errc::bad_file_descriptor));
  return process_->lend_stdin(bytes);
}

std::size_t FfmpegChild::stdin_pipe_capacity() const {
  return process_ && stdin_open_ ? process_->stdin_pipe_capacity() : 0;
}

Result<std::optional<platform::ExitStatus>, std::error_code> FfmpegChild::try_wait() {
  if (!process_) return fail(std::make_error_code(std::errc::no_such_process));
  return process_->try_wait();
}

Result<std::size_t, std::error_code> FfmpegOutput::read(std::span<std::byte> buffer) {
  return process_->read_stdout(buffer);
}

Result<std::optional<std::size_t>, std::error_code> FfmpegOutput::read_for(std::span<std::byte> buffer,
                                                                           std::chrono::milliseconds timeout) {
  return process_->read_stdout_for(buffer, timeout);
}

Result<std::size_t, std::error_code> FfmpegOutput::read_full(std::span<std::byte> buffer) {
  return process_->read_stdout_full(buffer);
}

Result<FfmpegChild, RecordingError> spawn_ffmpeg(std::vector<std::string> arguments, const fs::path& working_folder,
                                                 RecorderLog log, std::string label, FfmpegPipes pipes) {
  KR_TRY_ASSIGN(platform::Command command, ffmpeg_command());
  if (!pipes.takes_commands) command.arg("-nostdin");
  std::string line = "Spawning ffmpeg ";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += ' ';
    line += arguments[i];
  }
  if (pipes.info_lines) command.args_from({"-loglevel", "level+info", "-nostats"});
  for (std::string& argument : arguments) command.arg(std::move(argument));
  command.working_dir = working_folder;
  command.stdin_mode = platform::Stdio::Pipe;
  command.stdout_mode = pipes.pipe_stdout ? platform::Stdio::Pipe : platform::Stdio::Null;
  command.stderr_mode = platform::Stdio::Pipe;
  command.stderr_tail_bytes = kChildStderrTail;
  log_debug(log, label, std::move(line));
  command.stderr_line_sink = ffmpeg_stderr_sink(label, std::move(log));
  if (pipes.info_lines)
    command.stderr_line_sink = level_tagged_sink(std::move(pipes.info_lines), std::move(command.stderr_line_sink));

  auto process = platform::Process::spawn(command);
  if (!process) return fail(RecordingError::io("ffmpeg", process.error()));
  return FfmpegChildAccess::make(std::make_shared<platform::Process>(std::move(*process)), std::move(label), pipes);
}

Result<FfmpegReader, RecordingError> spawn_ffmpeg_with_stdout(std::vector<std::string> arguments,
                                                              const fs::path& working_folder, RecorderLog log,
                                                              std::string label) {
  KR_TRY_ASSIGN(FfmpegChild child, spawn_ffmpeg(std::move(arguments), working_folder, std::move(log),
                                                std::move(label), {.takes_commands = false, .pipe_stdout = true}));
  FfmpegOutput output = FfmpegChildAccess::output(FfmpegChildAccess::process(child));
  return FfmpegReader{std::move(child), std::move(output)};
}

std::optional<platform::ExitStatus> kill_ffmpeg(FfmpegChild child) {
  auto& process = FfmpegChildAccess::process(child);
  if (!process) return std::nullopt;
  FfmpegChildAccess::close_stdin(child);
  (void)process->kill();
  auto status = process->wait();
  FfmpegChildAccess::release(child);
  if (!status) return std::nullopt;
  return *status;
}

Result<void, RecordingError> finish_ffmpeg(FfmpegChild child) {
  auto& process = FfmpegChildAccess::process(child);
  if (!process) return fail(RecordingError::io("ffmpeg", std::make_error_code(std::errc::no_such_process)));
  FfmpegChildAccess::close_stdin(child);
  auto status = process->wait();
  if (!status) return fail(FfmpegChildAccess::wait_failed(child, status.error()));
  return FfmpegChildAccess::judge(child, *status);
}

Result<void, RecordingError> finish_ffmpeg_while_progressing(FfmpegChild child,
                                                             const std::function<std::uint64_t()>& progress,
                                                             std::chrono::milliseconds stall) {
  auto& process = FfmpegChildAccess::process(child);
  if (!process) return fail(RecordingError::io("ffmpeg", std::make_error_code(std::errc::no_such_process)));
  FfmpegChildAccess::close_stdin(child);
  std::uint64_t seen = progress();
  auto last_change = std::chrono::steady_clock::now();
  const auto step = std::clamp<std::chrono::milliseconds>(stall / 4, std::chrono::milliseconds(1),
                                                          std::chrono::milliseconds(250));
  while (true) {
    auto ended = process->wait_for(step);
    if (!ended) return fail(FfmpegChildAccess::wait_failed(child, ended.error()));
    if (*ended) return FfmpegChildAccess::judge(child, **ended);
    const auto now = std::chrono::steady_clock::now();
    if (const std::uint64_t value = progress(); value != seen) {
      seen = value;
      last_change = now;
    } else if (now - last_change >= stall) {
      (void)process->kill();
      auto killed = process->wait();
      if (!killed) return fail(FfmpegChildAccess::wait_failed(child, killed.error()));
      return FfmpegChildAccess::judge(child, *killed);
    }
  }
}

Result<void, RecordingError> quit_ffmpeg(FfmpegChild child, std::chrono::milliseconds deadline) {
  auto& process = FfmpegChildAccess::process(child);
  if (!process) return fail(RecordingError::io("ffmpeg", std::make_error_code(std::errc::no_such_process)));
  if (FfmpegChildAccess::stdin_open(child)) (void)process->write_stdin(std::string_view("q\n"));
  // The wait wakes as soon as the child ends, so an obeying child is noticed
  // at once rather than at the next poll.
  auto ended = process->wait_for(deadline);
  if (!ended) return fail(FfmpegChildAccess::wait_failed(child, ended.error()));
  std::optional<platform::ExitStatus> status = *ended;
  if (!status) {
    (void)process->kill();
    auto killed = process->wait();
    if (!killed) return fail(FfmpegChildAccess::wait_failed(child, killed.error()));
    status = *killed;
  }
  FfmpegChildAccess::close_stdin(child);
  return FfmpegChildAccess::judge(child, *status);
}

platform::StderrLineSink level_tagged_sink(platform::StderrLineSink info, platform::StderrLineSink warnings) {
  static constexpr std::string_view kQuiet[] = {"info", "verbose", "debug", "trace"};
  static constexpr std::string_view kLoud[] = {"panic", "fatal", "error", "warning"};
  auto last_was_info = std::make_shared<bool>(false);
  return [info = std::move(info), warnings = std::move(warnings), last_was_info](std::string_view line) {
    // Contexts ("[hls @ 0x55e3] ") come before the level tag.
    std::size_t at = 0;
    while (at < line.size() && line[at] == '[') {
      const std::size_t close = line.find("] ", at);
      if (close == std::string_view::npos) break;
      const std::string_view tag = line.substr(at + 1, close - at - 1);
      const bool quiet = std::find(std::begin(kQuiet), std::end(kQuiet), tag) != std::end(kQuiet);
      if (quiet || std::find(std::begin(kLoud), std::end(kLoud), tag) != std::end(kLoud)) {
        const std::string text = std::string(line.substr(0, at)) + std::string(line.substr(close + 2));
        *last_was_info = quiet;
        (quiet ? info : warnings)(text);
        return;
      }
      at = close + 2;
    }
    (*last_was_info ? info : warnings)(line);
  };
}

Result<void, RecordingError> ffmpeg_exit_result(std::string_view label, const platform::ExitStatus& status) {
  if (status.success()) return {};
  return fail(RecordingError::capture(std::string(label) + ": ffmpeg exited with " + status.text()));
}

std::string audio_channel_file_name(std::uint64_t channel, std::string_view kind, std::uint64_t session) {
  return "channel-" + std::to_string(channel) + "-" + std::string(kind) + "-" + std::to_string(session) + ".m4a";
}

}  // namespace kr::recording
