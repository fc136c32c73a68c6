#include "recording/recorder_log.hpp"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>

#include "core/log.hpp"
#include "core/posix_file.hpp"
#include "core/private_files.hpp"

namespace kr::recording {
namespace {

// Bytes that a failed write left over wait for the next line, up to this much.
constexpr std::size_t kPendingLimit = 64 * 1024;

}  // namespace

struct RecorderLog::State {
  std::mutex mutex;
  core::FileDescriptor file;
  std::string pending;  // bytes not yet written

  ~State() { flush_locked(); }

  // Writes what is pending; on a failure the rest stays pending.
  void flush_locked() {
    std::size_t done = 0;
    while (done < pending.size()) {
      auto n = core::write_some(file.get(), std::string_view(pending).substr(done));
      if (!n || *n == 0) break;
      done += *n;
    }
    pending.erase(0, done);
  }
};

Result<RecorderLog, std::error_code> open_recorder_log(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kRecorderLogName;
  KR_TRY_ASSIGN(core::FileDescriptor file,
                core::FileDescriptor::open(path, O_WRONLY | O_APPEND | O_CREAT, core::kPrivateFileMode));
  auto state = std::make_shared<RecorderLog::State>();
  state->file = std::move(file);
  return RecorderLog(std::move(state));
}

bool hold_recording_lock(const RecorderLog& log) {
  if (!log.state_) return false;
  const auto taken = core::try_lock_file(log.state_->file.get(), core::FileLock::Exclusive);
  return taken && *taken;
}

bool recording_in_progress(const std::filesystem::path& folder) {
  auto file = core::FileDescriptor::open(folder / kRecorderLogName, O_RDONLY);
  if (!file) return false;
  const auto taken = core::try_lock_file(file->get(), core::FileLock::Shared);
  return taken && !*taken;
}

namespace {

// The local date, time of day and UTC offset of one second, worked out once
// per second and thread: the C library's local-time conversion takes a
// process-wide lock and is the costliest part of a line.
struct LocalSecond {
  std::int64_t second = std::numeric_limits<std::int64_t>::min();
  std::string date_time;  // "2025-03-02T14:05:09"
  std::string offset;     // "+0100"
};

const LocalSecond& local_second(std::int64_t second) {
  thread_local LocalSecond cached;
  if (cached.second == second) return cached;
  const std::time_t t = static_cast<std::time_t>(second);
  std::tm local{};
  ::localtime_r(&t, &local);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  cached.date_time = buffer;
  const long minutes = local.tm_gmtoff / 60;
  const long magnitude = minutes < 0 ? -minutes : minutes;
  std::snprintf(buffer, sizeof buffer, "%c%02ld%02ld", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  cached.offset = buffer;
  cached.second = second;
  return cached;
}

}  // namespace

std::string log_timestamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto since_epoch = time.time_since_epoch();
  const auto second = floor<seconds>(since_epoch);
  const auto millis = static_cast<int>(duration_cast<milliseconds>(since_epoch - second).count());
  const LocalSecond& local = local_second(second.count());
  std::string out;
  out.reserve(28);
  out += local.date_time;
  out += '.';
  out += static_cast<char>('0' + millis / 100);
  out += static_cast<char>('0' + millis / 10 % 10);
  out += static_cast<char>('0' + millis % 10);
  out += local.offset;
  return out;
}

std::string format_log_line(std::string_view timestamp, std::string_view level_word, std::string_view source,
                            std::string_view message) {
  std::string line;
  line.reserve(timestamp.size() + source.size() + message.size() + 16);
  line += timestamp;
  line += ' ';
  line += level_word;
  if (level_word.size() < 8) line.append(8 - level_word.size(), ' ');
  line += " [";
  line += source;
  line += "] ";
  line += message;
  line += '\n';
  return line;
}

void write_log_line(const RecorderLog& log, std::string_view level_word, std::string_view source,
                    std::string_view message) {
  // The time is read before the lock: lines written at once by several
  // threads may land in a slightly different order than their times.
  const std::string timestamp = log_timestamp(std::chrono::system_clock::now());
  if (!log.state_) return;
  RecorderLog::State& state = *log.state_;
  std::string line = format_log_line(timestamp, level_word, source, message);
  std::lock_guard lock(state.mutex);
  if (state.pending.empty()) {
    state.pending = std::move(line);
  } else if (state.pending.size() + line.size() <= kPendingLimit) {
    state.pending += line;
  }
  state.flush_locked();
}

namespace {

void emit(spdlog::level::level_enum level, std::string_view word, const RecorderLog& log, std::string_view source,
          const std::string& message) {
  static const auto structured = core::logger("kr_recording::log");
  if (structured->should_log(level)) structured->log(level, "[{}] {}", source, message);
  write_log_line(log, word, source, message);
}

}  // namespace

void log_debug(const RecorderLog& log, std::string_view source, std::string message) {
  emit(spdlog::level::debug, "debug", log, source, message);
}
void log_notice(const RecorderLog& log, std::string_view source, std::string message) {
  emit(spdlog::level::info, "notice", log, source, message);
}
void log_warning(const RecorderLog& log, std::string_view source, std::string message) {
  emit(spdlog::level::warn, "warning", log, source, message);
}
void log_error(const RecorderLog& log, std::string_view source, std::string message) {
  emit(spdlog::level::err, "error", log, source, message);
}

}  // namespace kr::recording
