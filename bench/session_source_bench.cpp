// Media sources on a 10 s 1080p60 recording (the recorder's fMP4 HLS form):
// forward playback through `source_frame_at` (decode, read and upload into
// the source's texture) beside the bare `VideoReader::next_frame` loop on the
// same file, at full width, 1440 and 960; and a seek of 4 s forward or back
// (to new times, and to times shown before) beside a bare reader open plus
// its first frame (with its own probe, and with the probe handed over as the
// source does).
//
// Run with --benchmark_repetitions=5 for medians of five.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "fixtures/recording_folder.hpp"
#include "media/reader.hpp"
#include "render/gpu.hpp"
#include "render/texture.hpp"
#include "session/media_source.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kr;

constexpr double kFps = 60;
constexpr double kSeconds = 10;
constexpr double kFrameMs = 1000.0 / kFps;

const fs::path& recording() {
  static const fs::path playlist = [] {
    test::RecordingSpec spec{.session_ms = {kSeconds * 1000}, .width = 1920, .height = 1080, .fps = kFps,
                             .microphone = false, .input_events = false};
    auto folder = test::shared_recording_folder(spec);
    if (!folder) {
      std::fprintf(stderr, "making the recording failed: %s\n", folder.error().text().c_str());
      std::exit(1);
    }
    return *folder / test::display_playlist_name(0);
  }();
  return playlist;
}

const render::Gpu& gpu() {
  static const render::Gpu device = [] {
    ::unsetenv("DISPLAY");
    auto opened = render::gpu_init();
    if (!opened) {
      std::fprintf(stderr, "no GPU: %s\n", opened.error().text().c_str());
      std::exit(1);
    }
    return *opened;
  }();
  return device;
}

std::optional<std::uint32_t> width_limit(const benchmark::State& state) {
  if (state.range(0) == 1920) return std::nullopt;
  return static_cast<std::uint32_t>(state.range(0));
}

const media::MediaInfo& probe() {
  static const media::MediaInfo info = [] {
    auto probed = media::probe_media(recording());
    if (!probed) std::exit(1);
    return *probed;
  }();
  return info;
}

// The recording, its probe and the GPU are made before anything is timed.
void prepare(const benchmark::State&) {
  recording();
  probe();
  gpu();
}

// Writing one frame into a texture, as each shown frame costs.
void BM_TextureUpload(benchmark::State& state) {
  const auto limit = width_limit(state);
  const std::uint32_t width = limit ? *limit : 1920;
  const std::uint32_t height = width * 9 / 16;
  // Frames come from memory, not from the cache: more of them than it holds.
  std::vector<std::vector<std::uint8_t>> frames(6, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 128));
  auto texture = render::create_frame_texture(gpu(), width, height, "bench");
  if (!texture) return state.SkipWithError(texture.error().text().c_str());
  std::size_t next = 0;
  for (auto _ : state) {
    if (!render::write_rgba_pixels(*texture, frames[next++ % frames.size()])) return state.SkipWithError("upload failed");
  }
}

void BM_ReaderNextFrame(benchmark::State& state) {
  std::int64_t frames = 0;
  for (auto _ : state) {
    auto reader = media::VideoReader::open(recording(), {.fps = kFps, .max_width = width_limit(state)}, probe());
    if (!reader) return state.SkipWithError(reader.error().display().c_str());
    while (true) {
      auto frame = reader->next_frame();
      if (!frame) return state.SkipWithError(frame.error().display().c_str());
      if (!*frame) break;
      benchmark::DoNotOptimize((*frame)->data.get());
      ++frames;
    }
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void BM_SourceForwardPlayback(benchmark::State& state) {
  std::int64_t frames = 0;
  for (auto _ : state) {
    auto source = session::new_media_source(gpu(), {{.file = recording(), .probe = probe()}}, "screen");
    if (!source) return state.SkipWithError(source.error().chain().c_str());
    source->width_limit = width_limit(state);
    for (int i = 0; i < int(kSeconds * kFps); ++i) {
      auto shown = session::source_frame_at(*source, gpu(), i * kFrameMs);
      if (!shown) return state.SkipWithError(shown.error().chain().c_str());
      if (*shown) ++frames;
    }
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}


// Alternately 4 s forward and 4 s back between 3 s and 7 s.
double seek_target(std::int64_t iteration) { return iteration % 2 == 0 ? 7000.0 : 3000.0; }

// `shown_before`: the frames shown after earlier jumps are kept, so every
// seek after the first two shows a kept frame; otherwise each one restarts
// the decoder.
void source_seeks(benchmark::State& state, bool shown_before) {
  auto source = session::new_media_source(gpu(), {{.file = recording(), .probe = probe()}}, "screen");
  if (!source) return state.SkipWithError(source.error().chain().c_str());
  if (!session::source_frame_at(*source, gpu(), 3000)) return state.SkipWithError("first frame");
  if (shown_before && !session::source_frame_at(*source, gpu(), 7000)) return state.SkipWithError("first seek");
  std::int64_t iteration = shown_before ? 1 : 0;
  for (auto _ : state) {
    if (!shown_before) {
      state.PauseTiming();
      source->shown = {};
      state.ResumeTiming();
    }
    auto shown = session::source_frame_at(*source, gpu(), seek_target(iteration++));
    if (!shown || !*shown) return state.SkipWithError("seek failed");
  }
}

void BM_SourceSeek4s(benchmark::State& state) { source_seeks(state, false); }
void BM_SourceSeek4sShownBefore(benchmark::State& state) { source_seeks(state, true); }

void open_and_read_one(benchmark::State& state, bool probes_itself) {
  std::int64_t iteration = 0;
  for (auto _ : state) {
    const media::ReaderOptions options{.fps = kFps, .start_ms = seek_target(iteration++) - kFrameMs / 2};
    auto reader = probes_itself ? media::VideoReader::open(recording(), options)
                             : media::VideoReader::open(recording(), options, probe());
    if (!reader) return state.SkipWithError(reader.error().display().c_str());
    auto frame = reader->next_frame();
    if (!frame || !*frame) return state.SkipWithError("no first frame");
    benchmark::DoNotOptimize((*frame)->data.get());
  }
}

void BM_BareOpenAndFirstFrame(benchmark::State& state) { open_and_read_one(state, true); }
void BM_BareOpenAndFirstFrameGivenProbe(benchmark::State& state) { open_and_read_one(state, false); }

BENCHMARK(BM_TextureUpload)->Setup(prepare)->Arg(1920)->Arg(1440)->Arg(960)->Unit(benchmark::kMillisecond)->UseRealTime();
// The two playbacks alternate, so that both see the same load.
BENCHMARK(BM_ReaderNextFrame)->Setup(prepare)->Arg(1920)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SourceForwardPlayback)->Setup(prepare)->Arg(1920)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReaderNextFrame)->Setup(prepare)->Arg(1440)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SourceForwardPlayback)->Setup(prepare)->Arg(1440)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReaderNextFrame)->Setup(prepare)->Arg(960)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SourceForwardPlayback)->Setup(prepare)->Arg(960)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SourceSeek4s)->Setup(prepare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SourceSeek4sShownBefore)->Setup(prepare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_BareOpenAndFirstFrame)->Setup(prepare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_BareOpenAndFirstFrameGivenProbe)->Setup(prepare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
