// A grid of 120 wallpaper tiles (full-HD JPEG files) drawn frame after frame
// in a real window (SDL's offscreen driver, OpenGL on llvmpipe), against an
// empty frame of the same window: with the cache cold, frames go on while
// the loader thread decodes, and none may take longer than a 60 Hz frame;
// with it warm, a frame of the grid costs what drawing 120 textured quads
// costs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/files.hpp"
#include "render/jpeg_writer.hpp"
#include "ui/image_loader.hpp"
#include "ui/image_tile.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace {

namespace fs = std::filesystem;
using kr::ui::gallery::GalleryWindow;

constexpr int kTiles = 120;
constexpr float kSide = 96;

// The window and the wallpapers, made once for every benchmark.
struct Bench {
  Bench() : folder(fs::temp_directory_path() / ("kr-ui-tiles-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(folder);
    std::vector<std::uint8_t> rgb(1920 * 1080 * 3);
    for (int i = 0; i < kTiles; ++i) {
      for (std::size_t p = 0; p < rgb.size(); p += 3) {
        const std::size_t pixel = p / 3;
        rgb[p] = static_cast<std::uint8_t>(pixel % 1920 / 8 + i);
        rgb[p + 1] = static_cast<std::uint8_t>(pixel / 1920 / 5);
        rgb[p + 2] = static_cast<std::uint8_t>(i * 2);
      }
      auto jpeg = kr::render::encode_jpeg_rgb(rgb, 1920, 1080, 85);
      files.push_back(folder / ("wallpaper-" + std::to_string(i) + ".jpg"));
      if (jpeg) (void)kr::core::atomic_write(files.back(), *jpeg);
    }
    auto opened = GalleryWindow::open("offscreen");
    if (opened) window = std::move(*opened);
  }
  ~Bench() {
    window.reset();
    std::error_code error;
    fs::remove_all(folder, error);
  }

  // One frame of the grid; true when every tile showed its picture. The
  // frame's time includes the GPU's work (glFinish).
  bool grid_frame() {
    bool all = true;
    window->draw(
        [&] {
          for (int i = 0; i < kTiles; ++i) {
            if (i % 10 != 0) ImGui::SameLine(0, 4);
            all &= kr::ui::image_texture(files[static_cast<std::size_t>(i)], kSide).ready();
            kr::ui::image_tile(files[static_cast<std::size_t>(i)], files[static_cast<std::size_t>(i)].filename().string(),
                               kSide, false);
          }
        },
        {});
    glFinish();
    return all;
  }

  void empty_frame() {
    window->draw([] {}, {});
    glFinish();
  }

  fs::path folder;
  std::vector<fs::path> files;
  std::unique_ptr<GalleryWindow> window;
};

Bench& bench() {
  static Bench shared;
  return shared;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The calling thread's processor time in milliseconds: what a frame costs
// the GUI thread itself, apart from waiting on a busy machine.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The longest frame by the clock and by the GUI thread's processor time.
struct Longest {
  double wall_ms = 0;
  double cpu_ms = 0;
  template <class Frame>
  bool time(Frame&& frame) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = thread_cpu_ms();
    const bool result = frame();
    cpu_ms = std::max(cpu_ms, thread_cpu_ms() - cpu);
    wall_ms = std::max(wall_ms, milliseconds_since(start));
    return result;
  }
  void report(benchmark::State& state) const {
    state.counters["longest_frame_ms"] = wall_ms;
    state.counters["longest_frame_cpu_ms"] = cpu_ms;
  }
};

// One frame per iteration; the longest of them as counters.
template <class Frame>
void timed_frames(benchmark::State& state, Frame&& frame) {
  Longest longest;
  for (auto _ : state) longest.time([&] {
      frame();
      return true;
    });
  longest.report(state);
}

void BM_EmptyFrame(benchmark::State& state) {
  Bench& b = bench();
  if (!b.window) return state.SkipWithError("no window");
  timed_frames(state, [&] { b.empty_frame(); });
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// From an empty cache until all 120 tiles show: the frames drawn meanwhile,
// the longest of them and how long it took in all.
void BM_GridColdCache(benchmark::State& state) {
  Bench& b = bench();
  if (!b.window) return state.SkipWithError("no window");
  Longest longest;
  double frames = 0;
  for (auto _ : state) {
    kr::ui::clear_image_cache();
    while (!longest.time([&] { return b.grid_frame(); })) ++frames;
    ++frames;
  }
  longest.report(state);
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GridColdCache)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// Every tile already a texture.
void BM_GridWarmCache(benchmark::State& state) {
  Bench& b = bench();
  if (!b.window) return state.SkipWithError("no window");
  while (!b.grid_frame()) kr::ui::wait_for_image_loads(std::chrono::seconds(10));
  timed_frames(state, [&] { b.grid_frame(); });
}
BENCHMARK(BM_GridWarmCache)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
