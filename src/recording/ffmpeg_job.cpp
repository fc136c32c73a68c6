#include "recording/ffmpeg_job.hpp"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>

#include "core/utf8.hpp"
#include "platform/process.hpp"
#include "recording/ffmpeg_tools.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kCancelPoll{100};
constexpr std::size_t kReadBuffer = 8 * 1024;
// A progress line is a key and a number; longer lines are cut here (and then
// never parse), so a child that never ends its line cannot grow one.
constexpr std::size_t kLineLimit = 256;

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

// A decimal number as text: an optional sign, digits with an optional point,
// an optional exponent; also "inf", "infinity" and "nan" in any case.
std::optional<double> parse_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void remove_folder(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// Splits ffmpeg's standard output into lines.
class LineSplitter {
 public:
  // Calls `on_line` for every line completed by `bytes`; stops early and
  // returns false when `on_line` does.
  template <class OnLine>
  bool feed(std::string_view bytes, OnLine&& on_line) {
    for (char c : bytes) {
      if (c == '\n') {
        if (!on_line(std::string_view(line_))) return false;
        line_.clear();
      } else if (line_.size() < kLineLimit) {
        line_.push_back(c);
      }
    }
    return true;
  }
  // The last line when the stream ended without a line feed.
  std::optional<std::string_view> rest() const {
    if (line_.empty()) return std::nullopt;
    return std::string_view(line_);
  }

 private:
  std::string line_;
};

}  // namespace

std::optional<std::uint64_t> progress_from_line(std::string_view line, double total_ms) {
  if (line.size() < 12 || !(line.starts_with("out_time_us=") || line.starts_with("out_time_ms="))) return std::nullopt;
  const auto value = parse_decimal(trim_ascii(line.substr(12)));
  if (!value || std::isnan(*value)) return std::nullopt;
  double ms = *value / 1000;
  if (ms > total_ms) ms = total_ms;
  if (!(ms > 0)) return 0;  // negative, or a total that is not a number
  if (ms >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(ms);
}

std::string process_error_text(std::string_view stderr_bytes) {
  const std::string text = core::utf8_lossy(stderr_bytes);
  return std::string(core::trim_unicode_white_space(text));
}

Result<void, RecordingError> run_ffmpeg_job(std::vector<std::string> arguments, const fs::path& work_folder,
                                            std::string_view context, double total_ms,
                                            const core::Progress& progress, const core::CancelFlag& cancel) {
  return run_ffmpeg_job(
      std::move(arguments), work_folder, context, total_ms,
      [&progress](std::uint64_t done) { progress.set_done(done); }, cancel);
}

Result<void, RecordingError> run_ffmpeg_job(std::vector<std::string> arguments, const fs::path& work_folder,
                                            std::string_view context, double total_ms,
                                            const JobProgressSink& on_done, const core::CancelFlag& cancel) {
  auto failed = [&](RecordingError error) -> Result<void, RecordingError> {
    remove_folder(work_folder);
    return fail(std::move(error));
  };

  auto program = ffmpeg_path();
  if (!program) return failed(program.error());
  platform::Command command(std::move(*program));
  command.args = std::move(arguments);
  command.working_dir = work_folder;
  command.no_console_window = true;
  command.private_files = true;  // its output becomes part of a recording
  command.stdin_mode = platform::Stdio::Null;
  command.stdout_mode = platform::Stdio::Pipe;
  command.stderr_mode = platform::Stdio::Pipe;  // drained by the process's own thread
  command.stderr_tail_bytes = kJobErrorTail;
  auto process = platform::Process::spawn(command);
  if (!process) return failed(RecordingError::io(work_folder, process.error()));

  auto cancelled = [&]() -> Result<void, RecordingError> {
    (void)process->kill();
    (void)process->wait();
    return failed(RecordingError::capture("cancelled"));
  };
  auto on_line = [&](std::string_view line) {
    if (cancel.is_cancelled()) return false;
    if (auto done = progress_from_line(line, total_ms); done && on_done) on_done(*done);
    return true;
  };

  LineSplitter lines;
  std::array<std::byte, kReadBuffer> buffer;
  while (true) {
    auto read = process->read_stdout_for(buffer, kCancelPoll);
    if (!read) break;  // a read error ends the reading; the exit status decides
    if (!*read) {
      if (cancel.is_cancelled()) return cancelled();
      continue;
    }
    if (**read == 0) {
      if (auto rest = lines.rest(); rest && !on_line(*rest)) return cancelled();
      break;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(buffer.data()), **read);
    if (!lines.feed(bytes, on_line)) return cancelled();
  }
  process->close_stdout();

  std::optional<platform::ExitStatus> status;
  while (!status) {
    auto waited = process->wait_for(kCancelPoll);
    if (!waited) return failed(RecordingError::io(work_folder, waited.error()));
    status = *waited;
    if (!status && cancel.is_cancelled()) return cancelled();
  }
  const std::string error_output = process->finish_stderr();
  if (status->success()) return {};
  return failed(RecordingError::capture("ffmpeg could not " + std::string(context) + ": " +
                                        process_error_text(error_output)));
}

}  // namespace kr::recording
