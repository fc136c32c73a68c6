// The asset side of a package opening: converting one 5K system wallpaper
// (resampling to 2880 pixels, JPEG encoding, and the whole conversion from
// file to file), indexing a large archive header, and listing backgrounds
// over two roots.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "render/jpeg_writer.hpp"
#include "render/resize.hpp"
#include "session/asset_archive.hpp"
#include "session/assets.hpp"
#include "session/system_wallpapers.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kr;

constexpr std::uint32_t kW = 5120, kH = 2880, kOutW = 2880, kOutH = 1620;

std::vector<std::uint8_t> pattern(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> px(3ull * w * h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = px.data() + 3ull * (std::uint64_t{y} * w + x);
      p[0] = static_cast<std::uint8_t>(x * 255 / w);
      p[1] = static_cast<std::uint8_t>(y * 255 / h);
      p[2] = static_cast<std::uint8_t>((x ^ y) & 0xff);
    }
  return px;
}

fs::path bench_folder(const char* name) {
  fs::path dir = fs::temp_directory_path() / (std::string("kr-bench-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void BM_ResizeWallpaper(benchmark::State& state) {
  const auto source = pattern(kW, kH);
  for (auto _ : state) benchmark::DoNotOptimize(render::resize_triangle(source, kW, kH, 3, kOutW, kOutH));
  state.counters["Mpx/s"] = benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ResizeWallpaper)->Unit(benchmark::kMillisecond);

void BM_EncodeWallpaperJpeg(benchmark::State& state) {
  const auto image = pattern(kOutW, kOutH);
  for (auto _ : state) benchmark::DoNotOptimize(render::encode_jpeg_rgb(image, kOutW, kOutH, 88));
}
BENCHMARK(BM_EncodeWallpaperJpeg)->Unit(benchmark::kMillisecond);

// Read, decode, resample, encode and write one 5120 × 2880 JPEG.
void BM_ConvertWallpaper(benchmark::State& state) {
  const fs::path dir = bench_folder("wallpaper");
  fs::create_directories(dir / "src");
  std::ofstream(dir / "src" / "wide.jpg", std::ios::binary) << render::encode_jpeg_rgb(pattern(kW, kH), kW, kH, 90).value();
  const fs::path out = dir / "W" / "backgrounds" / session::kSystemWallpaperFolder;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir / "W");
    fs::create_directories(out);
    state.ResumeTiming();
    session::sync_system_wallpapers(dir / "W", {dir / "src", std::nullopt});
  }
  if (!fs::exists(out / "wide.jpg")) state.SkipWithError("no output");
  fs::remove_all(dir);
}
BENCHMARK(BM_ConvertWallpaper)->Unit(benchmark::kMillisecond);

// A header of 100 folders with 100 files each.
void BM_ParseAsarHeader(benchmark::State& state) {
  std::string json = R"({"files":{"assets":{"files":{"backgrounds":{"files":{)";
  for (int f = 0; f < 100; ++f) {
    json += (f ? ",\"" : "\"") + std::string("Folder") + std::to_string(f) + "\":{\"files\":{";
    for (int i = 0; i < 100; ++i)
      json += (i ? ",\"" : "\"") + std::string("image-") + std::to_string(i) + ".jpg\":{\"size\":10,\"offset\":\"" +
              std::to_string(i * 10) + "\",\"integrity\":{\"algorithm\":\"SHA256\",\"hash\":\"0123456789abcdef\"}}";
    json += "}}";
  }
  json += "}}}}}}";
  std::string head(16, '\0');
  const auto j = static_cast<std::uint32_t>(json.size());
  for (int i = 0; i < 4; ++i) head[12 + i] = static_cast<char>(j >> (8 * i));
  head += json;
  for (auto _ : state) {
    auto entries = session::parse_asar_header(head, head.size() + 10'000);
    if (!entries || entries->size() != 10'000) state.SkipWithError("index incomplete");
    benchmark::DoNotOptimize(entries);
  }
  state.counters["header MiB"] = double(json.size()) / (1 << 20);
}
BENCHMARK(BM_ParseAsarHeader)->Unit(benchmark::kMillisecond);

// 20 folders of 50 images in each of two roots (half of them in both).
void BM_ListBackgrounds(benchmark::State& state) {
  const fs::path dir = bench_folder("list");
  for (const char* root : {"a", "b"})
    for (int f = 0; f < 20; ++f)
      for (int i = 0; i < 50; ++i) {
        if (root[0] == 'b' && i % 2) continue;
        const fs::path folder = dir / root / "backgrounds" / ("Folder" + std::to_string(f));
        fs::create_directories(folder);
        std::ofstream(folder / ("image-" + std::to_string(i) + ".jpg")) << "x";
      }
  const session::AssetRoots roots{{dir / "a", dir / "b"}, nullptr};
  for (auto _ : state) {
    auto names = session::list_backgrounds(roots);
    if (names.size() != 1000) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(names);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_ListBackgrounds)->Unit(benchmark::kMillisecond);

}  // namespace
