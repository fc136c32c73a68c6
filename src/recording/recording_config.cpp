#include "recording/recording_config.hpp"

namespace kr::recording {
namespace {

// Whole seconds plus the nanoseconds over them, in milliseconds.
double milliseconds_of(std::chrono::nanoseconds elapsed) {
  const auto ns = elapsed.count();
  const auto seconds = ns / 1'000'000'000;
  const auto rest = ns % 1'000'000'000;
  return (static_cast<double>(seconds) + static_cast<double>(rest) / 1e9) * 1000.0;
}

}  // namespace

std::chrono::steady_clock::time_point process_start_instant() {
  static const auto start = std::chrono::steady_clock::now();
  return start;
}

void mark_process_start() { (void)process_start_instant(); }

double process_time_ms_between(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now) {
  if (now < start) return 0;
  return milliseconds_of(std::chrono::duration_cast<std::chrono::nanoseconds>(now - start));
}

double process_time_ms() { return process_time_ms_between(process_start_instant(), std::chrono::steady_clock::now()); }

double unix_time_ms_at(std::chrono::system_clock::time_point time) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch());
  if (since.count() < 0) return 0;
  return milliseconds_of(since);
}

double unix_time_ms() { return unix_time_ms_at(std::chrono::system_clock::now()); }

}  // namespace kr::recording
