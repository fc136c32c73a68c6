#pragma once
// Child processes: the one runner through which the program starts every
// outside tool (ffmpeg and ffprobe for probing, decoding, recording and
// export).
//
// Guarantees of every child started here:
// - The program is started directly from an argument vector; no shell ever
//   sees the arguments, so nothing in them is interpreted.
// - Only the three standard streams are passed on. Every pipe is opened
//   close-on-exec and every other descriptor is closed in the child, so no
//   child inherits another child's pipe (an encoder's input always sees its
//   end when its owner closes it).
// - The standard input is the null device unless the command asks for a pipe
//   (or to inherit the program's own).
// - A piped error stream is drained on its own thread into a bounded buffer
//   that keeps the tail, so a chatty child can never block on it. A command
//   may also ask for every line of it as it comes (`stderr_line_sink`).
// - The child starts with default signal handling and an empty signal mask,
//   in a process group of its own (a Ctrl+C in the program's terminal does not
//   reach it; the program ends its children itself).
// - The child ends when the program ends, however it ends (a crash, SIGKILL),
//   unless the command says it outlives the program: the kernel kills it
//   (SIGKILL) when the program's process goes, and a child whose program is
//   already gone when it starts does not run at all. So no ffmpeg goes on
//   grabbing the screen or filling a disk after the program has gone.
// - SIGPIPE is ignored in this process (from the first start on, or earlier by
//   `ignore_sigpipe`): writing to a child that has gone away gives the error
//   `broken_pipe` instead of ending the program.
//
// Three ways of use:
// - short runs: `run_to_completion` collects both output streams (with an
//   optional input text and time limit);
// - readers (frame and audio decoders): `Process::spawn` with a piped standard
//   output, then `read_stdout`/`read_stdout_full`, then `wait`;
// - writers (encoders): a piped standard input, `write_stdin`, `close_stdin`,
//   then `wait` (with `wait_for` and `kill` when the child does not finish).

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

namespace kr::platform {

// Where one standard stream of a child goes.
enum class Stdio {
  Null,     // the null device
  Pipe,     // a pipe to this process
  Inherit,  // this process's own stream
};

// Default size of the kept tail of a piped error stream.
inline constexpr std::size_t kDefaultStderrTail = 64 * 1024;

// The longest line a `stderr_line_sink` is given; a longer line arrives in
// pieces of this size, so a child that never ends its line cannot make the
// program hold an unbounded amount of it.
inline constexpr std::size_t kStderrLineLimit = 64 * 1024;

// Receives the lines of a child's error stream (see Command::stderr_line_sink).
using StderrLineSink = std::function<void(std::string_view line)>;

// What to start. Nothing happens until `Process::spawn` or `run_to_completion`.
struct Command {
  // The executable's path. It is not looked up on the search path.
  std::filesystem::path program;
  // The arguments after the program name, passed as they are.
  std::vector<std::string> args;

  Stdio stdin_mode = Stdio::Null;
  Stdio stdout_mode = Stdio::Null;
  Stdio stderr_mode = Stdio::Null;
  // How many of the last bytes of a piped error stream are kept.
  std::size_t stderr_tail_bytes = kDefaultStderrTail;
  // How many bytes a piped standard input or output should hold, when more
  // than the 1 MiB every such pipe asks for (a decoder's output of whole
  // frames). Best effort: the system rounds it up to a power of two pages,
  // and above its limit for unprivileged processes
  // (/proc/sys/fs/pipe-max-size) the pipe keeps the 1 MiB.
  std::size_t pipe_bytes = 0;
  // When set (and the error stream is piped), called with every line of the
  // error stream, in order, as soon as the line is complete: the line without
  // its line feed and without a carriage return right before it, as raw bytes
  // (not necessarily valid UTF-8). A last line without a line feed is passed
  // when the stream ends. The kept tail is filled as without a sink.
  // The sink runs on the thread that drains the stream; while it runs the
  // stream is not read, so it must return quickly, must not throw, and must
  // not call into the Process. It is called for the last time before
  // `finish_stderr` returns or the Process is destroyed.
  StderrLineSink stderr_line_sink;

  // The child's working folder; this process's when absent.
  std::optional<std::filesystem::path> working_dir;
  // Changes to the inherited environment: a value sets the variable, nullopt
  // removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;

  // The child keeps running after this program has ended: a hand-over that
  // waits for the program to quit, or the opener of a file that the user
  // keeps looking at. Every other child is ended with the program.
  bool outlives_program = false;

  // The files and folders the child creates are its user's alone (created
  // without any permission for group or others: a file mode creation mask
  // of 077 on Linux), whatever this process's own mask.
  bool private_files = false;

  // Windows starts console programs without a console window when set
  // (CREATE_NO_WINDOW). Linux has no such window: there it has no effect.
  bool no_console_window = false;

  explicit Command(std::filesystem::path program_path) : program(std::move(program_path)) {}

  // Appends arguments; each returns the command for chaining.
  Command& arg(std::string value);
  Command& args_from(std::initializer_list<std::string_view> values);

  // The command line for logs: the program and the arguments, each quoted
  // when it holds white space or quotes. Never run through a shell.
  std::string display() const;
};

// How a child ended.
struct ExitStatus {
  enum class Kind { Exited, Signaled };
  Kind kind = Kind::Exited;
  int code = 0;            // when Exited
  int signal = 0;          // when Signaled
  bool core_dumped = false;

  bool success() const { return kind == Kind::Exited && code == 0; }
  // "exit code: 1", or for a signal "signal: 9 (SIGKILL)", with
  // " (core dumped)" added when a core was written.
  std::string text() const;

  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

// "exit code: " and the code in decimal; a code whose top bit (bit 31) is set
// is written as "0x" and eight lower-case hexadecimal digits (3221225477 gives
// "exit code: 0xc0000005").
std::string exit_code_text(std::uint32_t code);

// A started child. Owns its pipes and, while the child has not been waited
// for, the child itself: destroying a Process whose child still runs kills
// the child (SIGKILL) and waits for it. Callers that want a graceful end close
// the standard input or call `terminate`, then `wait`, before letting go.
//
// Threads: one thread at a time may read the output, one may write the input;
// `kill`, `terminate`, `try_wait`, `wait`, `wait_for` and `stderr_tail` may be
// called from any thread, also while another one reads or writes.
class Process {
 public:
  // Starts `command`. Errors: the system's error for a pipe that cannot be
  // made or a program that cannot be started (missing, not executable).
  static Result<Process, std::error_code> spawn(const Command& command);

  Process(Process&&) noexcept;
  Process& operator=(Process&&) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  int pid() const;

  // Writes all of `bytes` to the child's standard input (a pipe). Blocks
  // while the pipe is full. `broken_pipe` when the child closed its input or
  // ended; `bad_file_descriptor` when the input is not a pipe or was closed.
  Result<void, std::error_code> write_stdin(std::span<const std::byte> bytes);
  Result<void, std::error_code> write_stdin(std::string_view bytes);
  // Hands `bytes` to the child's standard input by reference instead of by
  // copy (vmsplice): the pipe keeps references to the memory and the child
  // copies the bytes out as it reads them, which saves this process a copy
  // of every byte inside the pipe. The memory must therefore stay unchanged
  // until the child has read it: when this returns, at most
  // `stdin_pipe_capacity()` bytes of what was handed over so far are still
  // unread. Where the system refuses, the bytes are copied as by
  // `write_stdin`. Errors as for `write_stdin`.
  Result<void, std::error_code> lend_stdin(std::span<const std::byte> bytes);
  // The most bytes the input pipe holds; 0 when the input is not a pipe or
  // was closed.
  std::size_t stdin_pipe_capacity() const;
  // Closes the input pipe, so the child sees its end. Safe to repeat.
  void close_stdin();

  // One read from the standard output (a pipe): the count of bytes placed at
  // the start of `buffer`, 0 at the end of the stream. Blocks until some
  // bytes arrive or the stream ends; interrupted reads are repeated.
  Result<std::size_t, std::error_code> read_stdout(std::span<std::byte> buffer);
  // As `read_stdout`, but gives up after `timeout`: nullopt when nothing
  // arrived in that time.
  Result<std::optional<std::size_t>, std::error_code> read_stdout_for(std::span<std::byte> buffer,
                                                                     std::chrono::milliseconds timeout);
  // Reads until `buffer` is full or the stream ends; the count read (less
  // than the size only at the end of the stream).
  Result<std::size_t, std::error_code> read_stdout_full(std::span<std::byte> buffer);
  // As `read_stdout_full`, for a stream read as fast as the child writes
  // it: before each read it waits a little (at most about 2 ms) until the
  // pipe holds the rest of `buffer` or is full. The child then fills the
  // pipe while nobody reads it and the pipe is read while the child waits
  // for room, instead of the two taking the pipe from each other every few
  // pages; each read takes a pipe's worth that is still in the processor's
  // cache.
  Result<std::size_t, std::error_code> read_stdout_filled(std::span<std::byte> buffer);
  // Reads the rest of the standard output.
  Result<std::string, std::error_code> read_stdout_to_end();
  // Closes the output pipe; a child that writes further gets EPIPE.
  void close_stdout();

  // Sends SIGKILL, or SIGTERM (ffmpeg then finishes its output file). Does
  // nothing once the child has been waited for; an error only when the
  // signal cannot be sent.
  Result<void, std::error_code> kill();
  Result<void, std::error_code> terminate();

  // The exit status once the child has ended, nullopt while it runs.
  Result<std::optional<ExitStatus>, std::error_code> try_wait();
  // Blocks until the child ends. Later calls return the same status.
  Result<ExitStatus, std::error_code> wait();
  // Blocks for at most `timeout`; nullopt when the child still runs.
  Result<std::optional<ExitStatus>, std::error_code> wait_for(std::chrono::milliseconds timeout);

  // What the child has written to a piped error stream so far: its last
  // `stderr_tail_bytes` bytes, raw (not necessarily valid UTF-8). Empty when
  // the error stream is not piped.
  std::string stderr_tail() const;
  // True when bytes were dropped from the front of the kept tail.
  bool stderr_truncated() const;
  // Waits until the error stream has ended (briefly, once the child has
  // ended: a grandchild that keeps it open is not waited for), stops the
  // draining thread and returns the kept tail.
  std::string finish_stderr();

  struct Impl;  // the platform's own state

 private:
  explicit Process(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The result of a run to completion.
struct Output {
  ExitStatus status;
  std::string stdout_bytes;
  std::string stderr_bytes;  // the kept tail
  bool stderr_truncated = false;
  // True when the time limit ran out and the child was killed; `status` is
  // then the killed child's.
  bool timed_out = false;
};

struct RunOptions {
  // Written to the standard input, which is then closed; without it the
  // command's `stdin_mode` applies.
  std::optional<std::string> input;
  // Kill the child (SIGKILL) when it has not ended within this time.
  std::optional<std::chrono::milliseconds> time_limit;
};

// Starts `command` with both output streams piped (its own modes for them are
// replaced), collects them and waits for the end. Errors: starting, reading
// or waiting failed. A child that exits with an error is not an error here:
// look at `status`.
Result<Output, std::error_code> run_to_completion(Command command, const RunOptions& options = {});

// Ignores SIGPIPE process-wide. Starting a child does this too; call it early
// when pipes to children may be written before the first start.
void ignore_sigpipe();

// The running program's own executable, absent when it cannot be determined.
std::optional<std::filesystem::path> current_executable();

// The platform's executable search: for each folder of `search_path` (the
// value of PATH, folders separated by ":"), in order, the folder joined with
// `name` when that is an executable regular file (links followed). Empty and
// relative folders are skipped, so the working folder is never searched. A
// `name` holding a "/" is never searched.
std::optional<std::filesystem::path> find_executable_on_path(std::string_view name,
                                                             std::string_view search_path);

}  // namespace kr::platform
