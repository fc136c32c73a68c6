// The ProRes frame on its way out of the GPU, per 1080p frame: converted
// into the encoder's 10-bit planes with alpha and read back (16.6 MB), which
// the encoder then takes as they are, against the RGBA frame read back as
// it is (8.3 MB), which the processor's path un-premultiplies where it is
// not opaque and ffmpeg converts. Process CPU time counts the software
// renderer's threads too. And ffmpeg's own conversion of RGBA frames with
// the writer's filter, against the same ffmpeg passing them through
// unconverted: the difference of the two is what the GPU pass saves the
// encoder, in CPU time a frame (the "cpu_ms_per_frame" counter).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_export.hpp"
#include "bench_gpu.hpp"
#include "core/files.hpp"
#include "media/ffmpeg.hpp"
#include "media/writer.hpp"
#include "platform/process.hpp"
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

constexpr int kFfmpegFrames = 150;

// One RGBA frame in a file, which ffmpeg reads over and over; its folder
// goes when the run ends.
const std::filesystem::path& raw_frame() {
  struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "kr_export_prores_planes_bench";
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder made;
  static const std::filesystem::path path = [] {
    const auto& folder = made.path;
    std::filesystem::create_directories(folder);
    auto pixels = render::read_rgba_pixels(frame());
    if (!pixels) std::abort();
    const auto file = folder / "frame.rgba";
    if (!core::atomic_write(file, std::string(pixels->begin(), pixels->end()))) std::abort();
    return file;
  }();
  return path;
}

// ffmpeg reading `kFfmpegFrames` RGBA frames and writing them nowhere, in
// `pixels` through the writer's ProRes filter, or as they are.
void ffmpeg_frames(benchmark::State& state, bool convert) {
  media::WriterSettings settings;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.codec = media::VideoCodec::ProRes;
  const std::vector<std::string> codec = media::video_codec_args(settings, {});
  const auto filter = std::find(codec.begin(), codec.end(), "-vf");
  if (filter == codec.end()) std::abort();
  std::vector<std::string> args = {"-stream_loop", "-1", "-f", "rawvideo", "-pix_fmt", "rgba", "-video_size",
                                   std::to_string(kWidth) + "x" + std::to_string(kHeight), "-i",
                                   raw_frame().string(), "-frames:v", std::to_string(kFfmpegFrames)};
  if (convert) args.insert(args.end(), {"-vf", filter[1], "-pix_fmt", "yuva444p10le"});
  args.insert(args.end(), {"-f", "null", "-"});
  double cpu = 0;
  for (auto _ : state) {
    auto command = media::ffmpeg_base_command();
    if (!command) std::abort();
    command->args.insert(command->args.end(), args.begin(), args.end());
    const double before = bench::cpu_seconds();
    auto ran = platform::run_to_completion(std::move(*command));
    if (!ran || !ran->status.success()) {
      std::fprintf(stderr, "ffmpeg failed: %s\n", ran ? ran->stderr_bytes.c_str() : "not started");
      std::abort();
    }
    cpu += bench::cpu_seconds() - before;
  }
  state.counters["cpu_ms_per_frame"] = 1000 * cpu / double(state.iterations()) / kFfmpegFrames;
}

void BM_FfmpegConvertsRgbaFrames(benchmark::State& state) { ffmpeg_frames(state, true); }
BENCHMARK(BM_FfmpegConvertsRgbaFrames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FfmpegPassesRgbaFrames(benchmark::State& state) { ffmpeg_frames(state, false); }
BENCHMARK(BM_FfmpegPassesRgbaFrames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
