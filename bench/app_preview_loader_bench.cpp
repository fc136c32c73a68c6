// The recent projects' preview loader over 12 package previews (960 × 540,
// as packages carry them) against reading and decoding the same files
// alone, in alternating rounds: the loader's own part (the bounded read, the
// scaling into 352 × 220, the messages) must stay small beside decoding.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "bench_rounds.hpp"
#include "core/files.hpp"
#include "render/image.hpp"
#include "app/picker/preview_loader.hpp"

namespace {

using namespace kr;
namespace fs = std::filesystem;

constexpr int kPackages = 12;
constexpr std::uint32_t kWidth = 960;
constexpr std::uint32_t kHeight = 540;

// A picture like a rendered frame: a gradient background with a lighter
// "window" whose pixels carry a little noise.
std::vector<std::uint8_t> frame_picture(int seed) {
  std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
  unsigned noise = 12345u + static_cast<unsigned>(seed);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &rgba[(std::size_t{y} * kWidth + x) * 4];
      const bool window = x > 120 && x < 840 && y > 60 && y < 480;
      noise = noise * 1103515245u + 12345u;
      const int jitter = window ? static_cast<int>((noise >> 16) & 15) : 0;
      p[0] = static_cast<std::uint8_t>(window ? 200 + jitter : x * 255 / kWidth);
      p[1] = static_cast<std::uint8_t>(window ? 210 + jitter : y * 255 / kHeight);
      p[2] = static_cast<std::uint8_t>(window ? 220 : 40 + seed * 10);
      p[3] = 255;
    }
  }
  return rgba;
}

const std::vector<fs::path>& packages() {
  static const std::vector<fs::path> made = [] {
    const fs::path root = fs::temp_directory_path() / "kr_app_preview_loader_bench";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    std::vector<fs::path> paths;
    for (int i = 0; i < kPackages; ++i) {
      const fs::path package = root / ("Project " + std::to_string(i) + ".kestrova");
      fs::create_directories(package / "QuickLook");
      auto png = render::encode_png_rgba(frame_picture(i), kWidth, kHeight);
      if (!png) std::abort();
      std::ofstream(package / "QuickLook" / "Preview.png", std::ios::binary)
          .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
      paths.push_back(package);
    }
    return paths;
  }();
  return made;
}

void load_all() {
  app::ThumbnailLoader loader;
  loader.running->store(1);
  app::run_preview_loader(loader.results, packages(), loader.running);
  if (loader.arrived.drain().size() != kPackages) std::abort();
}

void decode_all() {
  for (const fs::path& package : packages()) {
    auto bytes = core::read_file(package / "QuickLook" / "Preview.png");
    if (!bytes) std::abort();
    auto image = render::decode_image_rgba(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    if (!image) std::abort();
    benchmark::DoNotOptimize(image->pixels.data());
  }
}

void BM_PreviewLoaderAgainstDecodingAlone(benchmark::State& state) {
  load_all();  // warm the files and the allocator
  kr::bench::RoundTimes times;
  for (auto _ : state) times = kr::bench::alternating_rounds(5, load_all, decode_all);
  state.counters["loader_ms"] = kr::bench::median(times.ours) * 1000;
  state.counters["decode_ms"] = kr::bench::median(times.direct) * 1000;
  state.counters["ratio"] = kr::bench::median(times.ratios);
}
BENCHMARK(BM_PreviewLoaderAgainstDecodingAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
