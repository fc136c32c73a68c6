// The cursor recorder's poll thread on a real X server:
// - idle: the thread's CPU time over the wall time while the cursor stays
//   the same (KR_BENCH_SECONDS, 60 by default); goal at most 1 %;
// - changes: the delay from a cursor change (a window under the pointer
//   given another cursor) to the change reaching the input recorder's
//   notifier, the median of 20 changes, in poll periods (16.7 ms); goal at
//   most 1.2.
//
// Needs an X server in DISPLAY with a cursor theme; with the test services:
//   tests/services/services.sh start /tmp/kr-bench-services
//   env $(cat /tmp/kr-bench-services/env) build/bench/kr_recording_cursor_poll_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "recording/cursor_recorder.hpp"
// Xlib's macros break the headers above: X comes last.
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace kr::recording;

// Nanoseconds the thread named `name` of this process has run on a CPU.
std::optional<std::uint64_t> thread_cpu_ns(const std::string& name) {
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string found;
    std::getline(comm, found);
    if (found != name) continue;
    std::ifstream stat(task.path() / "schedstat");
    std::uint64_t ns = 0;
    if (stat >> ns) return ns;
  }
  return std::nullopt;
}

// Collects the ids the notifier reports, with their times.
struct Reports {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Clock::time_point> times;

  CursorChangeNotifier notifier() {
    return CursorChangeNotifier([this](CursorChanged) {
      std::lock_guard lock(mutex);
      times.push_back(Clock::now());
      changed.notify_all();
    });
  }
  std::optional<Clock::time_point> wait_for(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, limit, [&] { return times.size() >= count; })) return std::nullopt;
    return times[count - 1];
  }
  std::size_t size() {
    std::lock_guard lock(mutex);
    return times.size();
  }
};

// A window under the pointer whose cursor the bench changes.
struct CursorWindow {
  Display* display = XOpenDisplay(nullptr);
  Window window = 0;
  Cursor cursors[2] = {0, 0};

  bool open() {
    if (display == nullptr) return false;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(display, window);
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, 200, 150);
    cursors[0] = XcursorLibraryLoadCursor(display, "xterm");
    cursors[1] = XcursorLibraryLoadCursor(display, "hand2");
    XSync(display, False);
    return cursors[0] != 0 && cursors[1] != 0;
  }
  void show(int which) {
    XDefineCursor(display, window, cursors[which]);
    XFlush(display);
  }
  ~CursorWindow() {
    if (display != nullptr) XCloseDisplay(display);
  }
};

double bench_seconds() {
  const char* text = std::getenv("KR_BENCH_SECONDS");
  return text != nullptr ? std::max(1.0, std::atof(text)) : 60.0;
}

// A running cursor recorder over a scratch folder, its window showing the
// first cursor and settled (the first change is past).
struct BenchRecording {
  CursorWindow window;
  fs::path folder = fs::temp_directory_path() / ("kr-cursor-bench-" + std::to_string(::getpid()));
  Reports reports;
  std::optional<CursorRecorder> recorder;

  // An error text when the recorder cannot run here.
  std::optional<std::string> start() {
    if (!window.open()) return "no X server with a cursor theme in DISPLAY";
    fs::remove_all(folder);
    auto started = start_cursor_recorder(folder, RecorderLog(), reports.notifier());
    if (!started) return started.error().display();
    recorder.emplace(std::move(*started));
    window.show(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return std::nullopt;
  }
  ~BenchRecording() {
    if (recorder) stop_cursor_recorder(*recorder);
    fs::remove_all(folder);
  }
};

void BM_CursorPollIdle(benchmark::State& state) {
  BenchRecording recording;
  if (auto error = recording.start()) return state.SkipWithError(error->c_str());
  const double seconds = bench_seconds();
  for (auto _ : state) {
    const auto cpu_start = thread_cpu_ns("kr-cursor-poll");
    const auto wall_start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const auto cpu_end = thread_cpu_ns("kr-cursor-poll");
    const double wall_ns = std::chrono::duration<double, std::nano>(Clock::now() - wall_start).count();
    if (!cpu_start || !cpu_end) return state.SkipWithError("the poll thread was not found");
    state.counters["cpu_percent"] = 100.0 * double(*cpu_end - *cpu_start) / wall_ns;
  }
}
BENCHMARK(BM_CursorPollIdle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CursorChangeDelay(benchmark::State& state) {
  BenchRecording recording;
  if (auto error = recording.start()) return state.SkipWithError(error->c_str());
  for (auto _ : state) {
    std::vector<double> periods;
    for (int i = 1; i <= 20; ++i) {
      const std::size_t before = recording.reports.size();
      // Changes land at any point of the poll schedule, as a user's do.
      std::this_thread::sleep_for(std::chrono::microseconds(37'000 + 2'300 * i));
      const auto changed = Clock::now();
      recording.window.show(i % 2);
      const auto reported = recording.reports.wait_for(before + 1, std::chrono::milliseconds(500));
      if (!reported) return state.SkipWithError("a cursor change was not reported");
      periods.push_back(std::chrono::duration<double>(*reported - changed).count() /
                        std::chrono::duration<double>(kCursorPollPeriod).count());
    }
    std::sort(periods.begin(), periods.end());
    state.counters["median_periods"] = (periods[9] + periods[10]) / 2;
    state.counters["max_periods"] = periods.back();
  }
}
BENCHMARK(BM_CursorChangeDelay)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
