// The display recorder's whole path at 1080p60: its own grabber reading the
// X screen by the clock, the frames' pipe and the H.264 encoder, for 8 s of
// a screen whose picture changes in every frame (a window repainted in a new
// colour as often as it can be). Optionally with every processor kept busy
// (the argument 1: two spinning processes per processor), as a build or a
// game beside the recording would.
//
// Needs an X server with a 1920 by 1080 screen in $DISPLAY; with the test
// services (their screen 2 is one):
//   tests/services/services.sh start /tmp/kr-bench-services
//   env $(cat /tmp/kr-bench-services/env) sh -c 'DISPLAY=$DISPLAY.2 build/bench/kr_recording_grab_encode_bench'
//
// Counters: kept_fps, the frames per second the encoder took; dropped_fps,
// the frames of the frame rate it could not take; grab_ms, the mean time of
// one grab; cpu_cores, the processor time of the recorder and its encoder
// over the wall time (1 = one processor all the time), own_cores the part of
// it outside the encoder, and cpu_ms_per_frame their processor time per
// frame kept.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.hpp"
#include "recording/capture_targets.hpp"
#include "recording/display_recorder.hpp"
#include "recording/recorder_log.hpp"

#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace kr::recording;

constexpr auto kTake = std::chrono::seconds(8);

double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A window over the whole screen repainted in a new colour, with a square
// that moves, as often as the X server takes it.
class ChangingScreen {
 public:
  ChangingScreen(int width, int height) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = 1;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, unsigned(width), unsigned(height), 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(display_, window_);
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    XSync(display_, 0);
    painter_ = std::thread([this, width, height] {
      for (unsigned n = 1; !stop_; ++n) {
        XSetForeground(display_, gc_, ((n * 67) % 256) << 16 | ((n * 131) % 256) << 8 | ((n * 29) % 256));
        XFillRectangle(display_, window_, gc_, 0, 0, unsigned(width), unsigned(height));
        XSetForeground(display_, gc_, 0xffffff);
        XFillRectangle(display_, window_, gc_, int(n * 23) % (width - 240), int(n * 11) % (height - 240), 240, 240);
        XSync(display_, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~ChangingScreen() {
    stop_ = true;
    if (painter_.joinable()) painter_.join();
    if (display_ != nullptr) {
      XFreeGC(display_, gc_);
      XDestroyWindow(display_, window_);
      XCloseDisplay(display_);
    }
  }
  bool ok() const { return display_ != nullptr; }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
  GC gc_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread painter_;
};

// Two spinning processes per processor, for as long as it lives.
class BusyProcessors {
 public:
  BusyProcessors() {
    for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i) {
      kr::platform::Command command("/bin/sh");
      command.args = {"-c", "while :; do :; done"};
      command.stdin_mode = command.stdout_mode = command.stderr_mode = kr::platform::Stdio::Null;
      if (auto process = kr::platform::Process::spawn(command)) processes_.push_back(std::move(*process));
    }
  }
  ~BusyProcessors() {
    for (auto& process : processes_) (void)process.kill();
    for (auto& process : processes_) (void)process.wait();
  }

 private:
  std::vector<kr::platform::Process> processes_;
};

// The mean time of one grab from the session's line in the recorder's log:
// "Grabbed <n> frames in <ms> ms; …".
double mean_grab_ms(const fs::path& log_file) {
  std::ifstream in(log_file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto at = text.rfind("Grabbed ");
  if (at == std::string::npos) return 0;
  const double frames = std::atof(text.c_str() + at + 8);
  const auto in_at = text.find(" frames in ", at);
  const double ms = in_at == std::string::npos ? 0 : std::atof(text.c_str() + in_at + 11);
  return frames > 0 ? ms / frames : 0;
}

void BM_GrabEncode1080p60(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) {
    state.SkipWithError("needs an X server in $DISPLAY");
    return;
  }
  CaptureSources sources;
  sources.displays = kr::platform::system_displays().list_displays();
  auto full_hd = std::find_if(sources.displays.begin(), sources.displays.end(), [](const kr::platform::Display& d) {
    return d.pixels.width == 1920 && d.pixels.height == 1080;
  });
  if (full_hd == sources.displays.end()) {
    state.SkipWithError("needs a 1920 by 1080 screen in $DISPLAY");
    return;
  }
  RecordingConfig config;
  config.source = CaptureSource::Display{full_hd->id};
  config.fps = 60;
  auto plan = plan_display(config.source, sources);
  if (!plan) {
    state.SkipWithError(plan.error().display().c_str());
    return;
  }
  const fs::path folder = fs::temp_directory_path() / "kr_grab_encode_bench";
  ChangingScreen screen(1920, 1080);
  if (!screen.ok()) {
    state.SkipWithError("the X server could not be opened");
    return;
  }
  std::optional<BusyProcessors> busy;
  if (state.range(0) != 0) busy.emplace();
  double kept = 0, dropped = 0, seconds = 0, cpu = 0, own_cpu = 0, wall = 0, grab_ms = 0;
  for (auto _ : state) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto log = open_recorder_log(folder);
    auto recorder = create_display_recorder(config, *plan, *full_hd, log ? *log : RecorderLog());
    if (!recorder) {
      state.SkipWithError(recorder.error().display().c_str());
      return;
    }
    (void)prepare_display_session(**recorder, 0, folder);
    const double own_before = cpu_seconds(RUSAGE_SELF);
    const double cpu_before = own_before + cpu_seconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    auto begun = begin_display_session(**recorder, 0, folder);
    if (!begun) {
      state.SkipWithError(begun.error().display().c_str());
      return;
    }
    std::this_thread::sleep_for(kTake);
    auto ended = end_display_session(**recorder);
    wall += std::chrono::duration<double>(Clock::now() - start).count();
    if (!ended) {
      state.SkipWithError(ended.error().display().c_str());
      return;
    }
    cpu += cpu_seconds(RUSAGE_SELF) + cpu_seconds(RUSAGE_CHILDREN) - cpu_before;
    own_cpu += cpu_seconds(RUSAGE_SELF) - own_before;
    kept += double(ended->frames);
    dropped += double(ended->dropped);
    seconds += std::chrono::duration<double>(kTake).count();
    grab_ms += mean_grab_ms(folder / kRecorderLogName);
  }
  state.counters["kept_fps"] = kept / seconds;
  state.counters["dropped_fps"] = dropped / seconds;
  state.counters["grab_ms"] = grab_ms / double(state.iterations());
  state.counters["cpu_cores"] = cpu / wall;
  state.counters["own_cores"] = own_cpu / wall;
  state.counters["cpu_ms_per_frame"] = kept > 0 ? cpu * 1000 / kept : 0;
  fs::remove_all(folder);
}
BENCHMARK(BM_GrabEncode1080p60)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
