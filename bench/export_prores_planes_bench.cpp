// The ProRes frame on its way out of the GPU, per 1080p frame: converted
// into the encoder's 10-bit planes with alpha and read back (16.6 MB), which
// the encoder then takes as they are, against the RGBA frame read back as
// it is (8.3 MB), which the processor's path un-premultiplies where it is
// not opaque and ffmpeg converts. Process CPU time counts the software
// renderer's threads too.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_gpu.hpp"
#include "render/readback.hpp"
#include "render/texture.hpp"
#include "render/yuva444p10.hpp"

namespace {

using namespace kr;
using bench::bench_gpu;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;

// A frame of ramps and blocks, opaque as an export's frames mostly are.
const render::GpuImage& frame() {
  static const render::GpuImage image = [] {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(std::size_t{kWidth} * kHeight * 4);
    for (std::uint32_t y = 0; y < kHeight; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        const bool block = (x / 32 + y / 32) % 2 == 0;
        rgba.insert(rgba.end(), {std::uint8_t(x * 255 / kWidth), std::uint8_t(y * 255 / kHeight),
                                 std::uint8_t(block ? 220 : 30), 255});
      }
    auto made = render::create_rgba_texture(bench_gpu(), kWidth, kHeight, rgba, "bench-frame");
    if (!made) std::abort();
    return *made;
  }();
  return image;
}

void read_back(render::ReadBackRing& ring, const render::GpuImage& image) {
  if (!ring.start(image)) std::abort();
  auto read = ring.finish();
  if (!read) std::abort();
  benchmark::DoNotOptimize(read->pixels.data());
  ring.buffers()->give_back(std::move(read->pixels));
}

void BM_PlanesConvertedAndReadBack(benchmark::State& state) {
  auto converter = render::yuva444p10_converter_new(bench_gpu());
  if (!converter) std::abort();
  render::ReadBackRing ring(bench_gpu(), 1, render::ReadBackMode::Direct);
  for (auto _ : state) {
    auto planes = render::convert_to_yuva444p10(*converter, frame());
    if (!planes) std::abort();
    read_back(ring, *planes);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(render::yuva444p10_frame_bytes(kWidth, kHeight)));
}
BENCHMARK(BM_PlanesConvertedAndReadBack)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_RgbaReadBack(benchmark::State& state) {
  render::ReadBackRing ring(bench_gpu(), 1, render::ReadBackMode::Direct);
  for (auto _ : state) read_back(ring, frame());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_RgbaReadBack)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
