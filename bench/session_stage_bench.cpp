// What every frame pays for its stage: the background (a picture held in the
// cache, and a broken picture whose failure is remembered, which costs a
// look at the file), and the screen's styled layers with and without a
// device drawn around it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench_gpu.hpp"
#include "render/gpu.hpp"
#include "render/image.hpp"
#include "session/frame_background.hpp"
#include "session/screen_layers.hpp"

namespace {

using namespace kr;
namespace fs = std::filesystem;
using bench::bench_gpu;

// A package folder with one broken picture in its assets.
fs::path bench_package() {
  static const fs::path folder = [] {
    const fs::path path = fs::temp_directory_path() / "kr_session_stage_bench" / "Take.kestrova";
    fs::create_directories(path / "assets");
    std::ofstream(path / "assets" / "broken.png") << "not a picture";
    return path;
  }();
  return folder;
}

void BM_BackgroundCachedPicture(benchmark::State& state) {
  project::Background background;
  background.type = "image";
  background.image = core::Json("held.png");
  const std::uint8_t pixel[4] = {10, 20, 30, 255};
  auto image = render::create_rgba_texture(bench_gpu(), 1, 1, pixel, "held");
  std::optional<session::BackgroundCacheEntry> cache =
      session::BackgroundCacheEntry{"image:assets/held.png", *image, std::nullopt};
  const session::AssetRoots roots;
  for (auto _ : state)
    benchmark::DoNotOptimize(session::frame_background(background, bench_package(), roots, bench_gpu(), cache));
}
BENCHMARK(BM_BackgroundCachedPicture);

void BM_BackgroundRememberedFailure(benchmark::State& state) {
  project::Background background;
  background.type = "image";
  background.image = core::Json("broken.png");
  background.gradient = {{0, 0}, {1, 1}, {{"#4776e6", 0}, {"#8e54e9", 1}}};
  std::optional<session::BackgroundCacheEntry> cache;
  const session::AssetRoots roots;
  session::frame_background(background, bench_package(), roots, bench_gpu(), cache);
  for (auto _ : state)
    benchmark::DoNotOptimize(session::frame_background(background, bench_package(), roots, bench_gpu(), cache));
}
BENCHMARK(BM_BackgroundRememberedFailure);

project::Config styled_config(bool device) {
  project::Config config;
  config.styles.screenBorderRadius = 16;
  config.styles.shadow = {0.6, 10, 90, 20, true, {}};
  config.styles.screenInset = {4, {}, 0.5, "#ffffff", {}};
  config.device.enableMockup = device;
  config.device.frameKey = "punch-hole-silver";
  return config;
}

void BM_ScreenStage(benchmark::State& state) {
  const project::Config config = styled_config(state.range(0) != 0);
  std::vector<render::Layer> layers;
  for (auto _ : state) {
    layers.clear();
    session::append_screen_group(
        layers, session::screen_stage(config, 1.08, {690, 60, 540, 960}, 1.25, {}, render::kFullTexture, true), {});
    benchmark::DoNotOptimize(layers.data());
  }
}
BENCHMARK(BM_ScreenStage)->Arg(0)->Arg(1)->ArgNames({"device"});

}  // namespace
