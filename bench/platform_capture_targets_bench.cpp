// The capture-target services against real servers: listing displays and
// windows (the window picker lists again and again while a window settles),
// a screenshot of the whole screen (the selection overlays' backdrop), and
// the sound server's devices.
//
// Needs an X server in DISPLAY and a sound server; with the test services:
//   tests/services/services.sh start /tmp/kr-bench-services
//   env $(cat /tmp/kr-bench-services/env) build/bench/kr_platform_capture_targets_bench

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/audio_devices.hpp"
#include "platform/displays.hpp"
#include "platform/screenshots.hpp"
#include "platform/windows.hpp"

namespace {

using namespace kr::platform;

// Titled windows of another process id, mapped on the bench's own
// connection for the length of one benchmark.
class Windows {
 public:
  explicit Windows(int count) : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    const ::Atom pid_atom = XInternAtom(display_, "_NET_WM_PID", False);
    const ::Atom name_atom = XInternAtom(display_, "_NET_WM_NAME", False);
    const ::Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    const unsigned long pid = static_cast<unsigned long>(::getppid());
    for (int i = 0; i < count; ++i) {
      const ::Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 10 + i * 7, 10 + i * 5, 300, 200, 0,
                                             0, 0x336699);
      const std::string title = "Bench window " + std::to_string(i);
      XChangeProperty(display_, w, name_atom, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
      XChangeProperty(display_, w, pid_atom, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&pid), 1);
      XMapWindow(display_, w);
    }
    XSync(display_, False);
  }
  ~Windows() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

 private:
  ::Display* display_;
};

void BM_ListDisplays(benchmark::State& state) {
  if (system_displays().list_displays().empty()) return state.SkipWithError("no X server in DISPLAY");
  for (auto _ : state) benchmark::DoNotOptimize(system_displays().list_displays());
}
BENCHMARK(BM_ListDisplays)->Unit(benchmark::kMicrosecond);

void BM_EnumerateWindows(benchmark::State& state) {
  Windows windows(static_cast<int>(state.range(0)));
  if (!windows.ok()) return state.SkipWithError("no X server in DISPLAY");
  std::size_t listed = 0;
  for (auto _ : state) {
    auto list = system_windows().enumerate_windows();
    listed = list.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["windows"] = static_cast<double>(listed);
}
BENCHMARK(BM_EnumerateWindows)->Arg(1)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_ScreenshotWholeScreen(benchmark::State& state) {
  const auto monitors = system_displays().list_displays();
  if (monitors.empty()) return state.SkipWithError("no X server in DISPLAY");
  const auto w = static_cast<std::int32_t>(monitors[0].pixels.width);
  const auto h = static_cast<std::int32_t>(monitors[0].pixels.height);
  for (auto _ : state) benchmark::DoNotOptimize(system_screenshots().capture_display_screenshot(0, 0, w, h));
  state.SetBytesProcessed(state.iterations() * std::int64_t(w) * h * 4);
  state.counters["pixels"] = double(w) * h;
}
BENCHMARK(BM_ScreenshotWholeScreen)->Unit(benchmark::kMillisecond);

void BM_ListAudioDevices(benchmark::State& state) {
  if (!system_audio_devices().list_audio_devices()) return state.SkipWithError("no sound server");
  for (auto _ : state) benchmark::DoNotOptimize(system_audio_devices().list_audio_devices());
}
BENCHMARK(BM_ListAudioDevices)->Unit(benchmark::kMillisecond);

}  // namespace
