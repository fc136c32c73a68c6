// The window host: start-up to the first drawn frame (with and without the
// script faces, CJK among them), the fonts' two sets, and the cost of a frame: the whole host
// frame, the App's update, the screen's drawing within it, and the shell's
// own share (update less drawing). Runs on SDL's offscreen driver.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "studio/host/fonts.hpp"
#include "studio/host/run.hpp"
#include "studio/host/stand_in_screens.hpp"

namespace {

using namespace kr::studio;
using namespace kr::app;
using Clock = std::chrono::steady_clock;

struct BenchEnvironment {
  BenchEnvironment() {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "kr_studio_host_bench";
    std::filesystem::create_directories(root);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
};

void quiet(AppStart& start) {
  start.services.spawn_update_check = [](kr::core::RepaintRequest) {};
  start.services.start_voice_services = [] {};
}

// Timed to the end of the first frame: the window's closing, which waits for
// the full set of fonts still being built, is not counted.
void BM_StartupToFirstFrame(benchmark::State& state) {
  static BenchEnvironment environment;
  const char* argv[] = {"kestrova"};
  for (auto _ : state) {
    RunOptions options;
    options.fonts.script_faces = state.range(0) != 0;
    options.frame_limit = 1;
    options.configure = quiet;
    const Clock::time_point start = Clock::now();
    Clock::time_point drawn = start;
    options.finished = [&](App&, WindowHost&) { drawn = Clock::now(); };
    benchmark::DoNotOptimize(run_kestrova(argv, options));
    state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
  }
  state.SetLabel(state.range(0) ? "with script faces" : "without script faces");
}
BENCHMARK(BM_StartupToFirstFrame)->Arg(0)->Arg(1)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

// The fonts alone: the first frame's set (each style's own face) and the
// full set, with the script faces.
void BM_BuildFonts(benchmark::State& state) {
  FontOptions options;
  options.own_faces_only = state.range(0) == 0;
  for (auto _ : state) {
    ImFontAtlas atlas;
    benchmark::DoNotOptimize(build_fonts(atlas, options).proportional);
  }
  state.SetLabel(options.own_faces_only ? "first set" : "full set");
}
BENCHMARK(BM_BuildFonts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Frame(benchmark::State& state) {
  static BenchEnvironment environment;
  MainWindowOptions window_options;
  window_options.fonts.script_faces = false;
  auto host = WindowHost::open(window_options);
  if (!host) {
    state.SkipWithError(host.error().text().c_str());
    return;
  }
  WindowHost& window = **host;
  const char* argv[] = {"kestrova"};
  AppStart start;
  start.argv = argv;
  quiet(start);
  install_stand_in_screens(start.hooks);
  Clock::duration screen{}, update{};
  Clock::time_point update_start;
  const bool empty = state.range(0) == 0;
  auto draw_picker = start.hooks.draw_picker;
  start.hooks.draw_picker = [&, draw_picker](App& app, Frame& frame, PickerState& picker) {
    if (empty) return PickerAction(kr::app::picker_action::None{});
    const auto began = Clock::now();
    PickerAction action = draw_picker(app, frame, picker);
    screen += Clock::now() - began;
    return action;
  };
  std::unique_ptr<App> app = create_app(std::move(start));
  window.before_update = [&] { update_start = Clock::now(); };
  window.after_update = [&] { update += Clock::now() - update_start; };
  for (int i = 0; i < 3; ++i) window.request_repaint(), window.run_one_frame(*app);  // settle the window
  screen = update = {};
  for (auto _ : state) {
    window.request_repaint();
    window.run_one_frame(*app);
  }
  const auto us = [&](Clock::duration d) {
    return benchmark::Counter(std::chrono::duration<double, std::micro>(d).count() / state.iterations());
  };
  state.counters["update_us"] = us(update);
  state.counters["screen_us"] = us(screen);
  state.counters["shell_us"] = us(update - screen);
  state.SetLabel(empty ? "empty frame" : "start picker");
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
