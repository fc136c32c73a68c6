// One frame of the display recorder's grabber: the conversion of a 1080p
// picture to I420 alone, and whole grabs of a 1920 by 1080 screen: plain,
// with two of the program's windows left out (the recording controls' and
// the camera bubble's sizes), and a Window take of a window as large as the
// frame and of one twice as large (scaled into it).
//
// The conversion needs nothing; the grabs an X server with a 1920 by 1080
// screen in $DISPLAY (the test services' screen 2):
//   tests/services/services.sh start /tmp/kr-bench-services
//   env $(cat /tmp/kr-bench-services/env) sh -c 'DISPLAY=$DISPLAY.2 build/bench/kr_platform_screen_grab_bench'

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/i420.hpp"
#include "platform/screen_grabber.hpp"

#include <X11/Xlib.h>

namespace {

using namespace kr::platform;

void BM_ConvertBgrxToI420(benchmark::State& state) {
  const std::uint32_t width = 1920, height = 1080;
  std::vector<std::byte> pixels(std::size_t(width) * height * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::byte(i * 7 + i / 4099);
  std::vector<std::byte> frame(i420_frame_bytes(width, height));
  for (auto _ : state) {
    convert_bgrx_to_i420(pixels.data(), std::size_t(width) * 4, width, height, frame);
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(pixels.size()));
}
BENCHMARK(BM_ConvertBgrxToI420)->Unit(benchmark::kMillisecond);

// Windows on the bench's own connection for the length of one benchmark:
// a full-screen one that changes, and the ones the scene names.
class Desktop {
 public:
  Desktop() : display_(XOpenDisplay(nullptr)) {}
  ~Desktop() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const {
    return display_ != nullptr && DisplayWidth(display_, DefaultScreen(display_)) == 1920 &&
           DisplayHeight(display_, DefaultScreen(display_)) == 1080;
  }
  ::Window window(int x, int y, unsigned width, unsigned height, unsigned long rgb) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = rgb;
    const ::Window w = XCreateWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, w);
    XSync(display_, False);
    return w;
  }

 private:
  ::Display* display_;
};

void grab_frames(benchmark::State& state, const GrabRegion& region, const GrabScene& scene) {
  auto grabber = x11_screen_grabber_service("")->open_grabber(region, scene);
  if (!grabber) {
    state.SkipWithError(grabber.error().text().c_str());
    return;
  }
  std::vector<std::byte> frame((*grabber)->frame_bytes());
  for (auto _ : state) {
    if (auto grabbed = (*grabber)->grab(frame); !grabbed) {
      state.SkipWithError(grabbed.error().text().c_str());
      return;
    }
  }
}

void BM_GrabScreen(benchmark::State& state) {
  Desktop desktop;
  if (!desktop.ok()) {
    state.SkipWithError("needs an X server with a 1920 by 1080 screen in $DISPLAY");
    return;
  }
  desktop.window(0, 0, 1920, 1080, 0x336699);
  GrabScene scene;
  if (state.range(0) != 0) {
    scene.hidden_windows = {desktop.window(700, 940, 520, 110, 0xff00ff), desktop.window(1700, 860, 180, 180, 0x00ffff)};
  }
  grab_frames(state, {0, 0, 1920, 1080}, scene);
}
BENCHMARK(BM_GrabScreen)->ArgName("hidden")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GrabWindow(benchmark::State& state) {
  Desktop desktop;
  if (!desktop.ok()) {
    state.SkipWithError("needs an X server with a 1920 by 1080 screen in $DISPLAY");
    return;
  }
  const unsigned scale = unsigned(state.range(0));
  const ::Window window = desktop.window(0, 0, 960 * scale, 540 * scale, 0x336699);
  desktop.window(100, 100, 400, 300, 0xffffff);  // a cover over part of it
  grab_frames(state, {0, 0, 960, 540}, {.window = window});
}
BENCHMARK(BM_GrabWindow)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
