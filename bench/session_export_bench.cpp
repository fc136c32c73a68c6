// The export's stages on the showcase package (a 10 s recording with a
// camera, cut with a cross-fade, a title card, a zoom, titles and a
// caption), at 720p and 1080p: each stage alone (decoding the screen,
// assembling a frame, compositing it, reading it back blocking and through
// the ring, encoding it), then a 10 s export with the stages one after the
// other against the overlapped harness. Every figure is the wall-clock time
// of one frame (the "fps" counter is its rate); run with
// --benchmark_repetitions=3 or more and read the medians.
//
// The overlapped export should reach at least 0.9 times the rate of the
// slowest stage measured alone in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include <epoxy/gl.h>

#include "bench_gpu.hpp"
#include "media/writer.hpp"
#include "render/compositor.hpp"
#include "render/gpu.hpp"
#include "render/readback.hpp"
#include "session/edit_session.hpp"
#include "session/frame_scene.hpp"
#include "session/testing/export_stages.hpp"
#include "session/testing/showcase_package.hpp"

namespace {

using namespace kr;
namespace fs = std::filesystem;
using bench::bench_gpu;
using bench::new_compositor;
using bench::gpu_finish;
using Clock = std::chrono::steady_clock;

constexpr double kFps = 30;
constexpr int kStageFrames = 90;  // frames per stage measurement: 3 s of video

fs::path work_folder() { return fs::temp_directory_path() / "kr_session_export_bench"; }

// The output size and the recording's: the screen is recorded at the size
// it is exported at.
std::uint32_t width_of(std::int64_t height) { return std::uint32_t(height * 16 / 9); }

// The showcase package for an output height, written once per run.
fs::path package_for(std::int64_t height) {
  auto written = session::testing::showcase_bench_package(work_folder(), std::uint32_t(height));
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().text().c_str());
    std::abort();
  }
  return *written;
}

session::EditSession open_session(std::int64_t height) {
  return bench::open_bench_session(package_for(height));
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void set_rate(benchmark::State& state, std::int64_t frames) {
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

// A time inside the zoomed, cross-faded slice with the camera on, for the
// stages that draw one frame again and again.
double busy_time(std::int64_t height) {
  const auto spec = session::testing::showcase_bench_spec(std::uint32_t(height));
  return session::testing::showcase_timeline(spec).crossfade_start_ms + 200;
}

template <class T>
T must(Result<T, session::SessionError> value) {
  if (!value) {
    std::fprintf(stderr, "%s\n", value.error().chain().c_str());
    std::abort();
  }
  return std::move(*value);
}

// The screen channel brought forward frame by frame, as the export asks it.
void BM_DecodeScreen(benchmark::State& state) {
  session::EditSession session = open_session(state.range(0));
  std::int64_t i = 0;
  for (auto _ : state) {
    auto decoded = session::source_frame_at(session.screen, bench_gpu(), double(i++) * 1000.0 / kFps);
    if (!decoded) state.SkipWithError("decoding failed");
  }
  set_rate(state, i);
}
BENCHMARK(BM_DecodeScreen)->Arg(720)->Arg(1080)->Iterations(kStageFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole assembly of successive frames, their decoding included.
void BM_BuildFrameScene(benchmark::State& state) {
  session::EditSession session = open_session(state.range(0));
  const auto height = std::uint32_t(state.range(0));
  std::int64_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(must(session::build_frame_scene(session, double(i++) * 1000.0 / kFps,
                                                                                width_of(height), height)));
  set_rate(state, i);
}
BENCHMARK(BM_BuildFrameScene)->Arg(720)->Arg(1080)->Iterations(kStageFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// The assembly alone: one frame again, its pictures already decoded.
void BM_BuildFrameSceneDecoded(benchmark::State& state) {
  session::EditSession session = open_session(state.range(0));
  const auto height = std::uint32_t(state.range(0));
  const double t = busy_time(state.range(0));
  must(session::build_frame_scene(session, t, width_of(height), height));
  std::int64_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(must(session::build_frame_scene(session, t, width_of(height), height)));
    ++n;
  }
  set_rate(state, n);
}
BENCHMARK(BM_BuildFrameSceneDecoded)->Arg(720)->Arg(1080)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Drawing a built frame, waiting for the GPU to finish it.
void BM_Composite(benchmark::State& state) {
  session::EditSession session = open_session(state.range(0));
  const auto height = std::uint32_t(state.range(0));
  render::Compositor compositor = new_compositor();
  const render::FrameScene scene = must(session::build_frame_scene(session, busy_time(state.range(0)),
                                                                   width_of(height), height));
  std::int64_t n = 0;
  for (auto _ : state) {
    if (!render::composite_frame(compositor, scene)) state.SkipWithError("composite failed");
    gpu_finish();
    ++n;
  }
  set_rate(state, n);
}
BENCHMARK(BM_Composite)->Arg(720)->Arg(1080)->Iterations(kStageFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading a finished frame back, blocking; the drawing is not timed.
void BM_ReadBackBlocking(benchmark::State& state) {
  session::EditSession session = open_session(state.range(0));
  const auto height = std::uint32_t(state.range(0));
  render::Compositor compositor = new_compositor();
  const render::FrameScene scene = must(session::build_frame_scene(session, busy_time(state.range(0)),
                                                                   width_of(height), height));
  std::int64_t n = 0;
  for (auto _ : state) {
    if (!render::composite_frame(compositor, scene)) state.SkipWithError("composite failed");
    gpu_finish();
    const auto start = Clock::now();
    benchmark::DoNotOptimize(render::read_back_frame(compositor));
    state.SetIterationTime(seconds_since(start));
    ++n;
  }
  set_rate(state, n);
}
BENCHMARK(BM_ReadBackBlocking)->Arg(720)->Arg(1080)->Iterations(kStageFrames)->Unit(benchmark::kMillisecond)->UseManualTime();

// Reading a finished frame back through the ring: its start and finish
// one after the other, the drawing not timed (the copy alone, to set
// beside the blocking read).
void BM_ReadBackRing(benchmark::State& state) {
  session::EditSession session = open_session(state.range(0));
  const auto height = std::uint32_t(state.range(0));
  render::Compositor compositor = new_compositor();
  const render::FrameScene scene = must(session::build_frame_scene(session, busy_time(state.range(0)),
                                                                   width_of(height), height));
  render::ReadBackRing ring(bench_gpu(), 3);
  std::int64_t n = 0;
  for (auto _ : state) {
    if (!render::composite_frame(compositor, scene)) state.SkipWithError("composite failed");
    gpu_finish();
    const auto start = Clock::now();
    if (!ring.start(compositor)) state.SkipWithError("read-back failed");
    benchmark::DoNotOptimize(ring.finish());
    state.SetIterationTime(seconds_since(start));
    ++n;
  }
  set_rate(state, n);
}
BENCHMARK(BM_ReadBackRing)->Arg(720)->Arg(1080)->Iterations(kStageFrames)->Unit(benchmark::kMillisecond)->UseManualTime();

// Drawing and reading back frame after frame, blocking (0) or through a
// ring of three (1), whose copies may run behind the next frames' drawing.
void BM_CompositeAndReadBack(benchmark::State& state) {
  session::EditSession session = open_session(state.range(0));
  const auto height = std::uint32_t(state.range(0));
  render::Compositor compositor = new_compositor();
  const render::FrameScene scene = must(session::build_frame_scene(session, busy_time(state.range(0)),
                                                                   width_of(height), height));
  render::ReadBackRing ring(bench_gpu(), 3);
  const bool through_ring = state.range(1) != 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    if (!render::composite_frame(compositor, scene)) state.SkipWithError("composite failed");
    if (through_ring) {
      if (ring.pending() == ring.depth()) benchmark::DoNotOptimize(ring.finish());
      if (!ring.start(compositor)) state.SkipWithError("read-back failed");
    } else {
      benchmark::DoNotOptimize(render::read_back_frame(compositor));
    }
    ++n;
  }
  while (ring.pending() > 0) benchmark::DoNotOptimize(ring.finish());
  set_rate(state, n);
}
BENCHMARK(BM_CompositeAndReadBack)
    ->ArgNames({"height", "ring"})
    ->Args({720, 0})
    ->Args({720, 1})
    ->Args({1080, 0})
    ->Args({1080, 1})
    ->Iterations(kStageFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Encoding rendered frames (one showcase frame, pushed again and again),
// the encoder's start and finish included.
void BM_Encode(benchmark::State& state) {
  session::EditSession session = open_session(state.range(0));
  const auto height = std::uint32_t(state.range(0));
  render::Compositor compositor = new_compositor();
  const render::FrameScene scene = must(session::build_frame_scene(session, busy_time(state.range(0)),
                                                                   width_of(height), height));
  if (!render::composite_frame(compositor, scene)) std::abort();
  const std::vector<std::uint8_t> frame = render::read_back_frame(compositor).value();

  media::WriterSettings settings;
  settings.fps = kFps;
  settings.width = width_of(height);
  settings.height = height;
  const fs::path output = work_folder() / ("encode-" + std::to_string(height) + ".mp4");
  const auto start = Clock::now();
  auto writer = media::video_writer_spawn(output, settings);
  if (!writer) std::abort();
  std::int64_t n = 0;
  for (auto _ : state) {
    if (!media::video_writer_push_frame(*writer, std::as_bytes(std::span(frame)))) state.SkipWithError("push failed");
    ++n;
  }
  if (!media::video_writer_finish(std::move(*writer))) state.SkipWithError("encode failed");
  // One iteration's share of the whole encode.
  state.counters["ms_per_frame_with_finish"] = seconds_since(start) * 1000 / double(std::max<std::int64_t>(n, 1));
  set_rate(state, n);
  std::error_code ignored;
  fs::remove(output, ignored);
}
BENCHMARK(BM_Encode)->Arg(720)->Arg(1080)->Iterations(kStageFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole 10 s video, serial (0) or overlapped (1).
void BM_Export(benchmark::State& state) {
  const std::int64_t height = state.range(0);
  const fs::path output = work_folder() / ("export-" + std::to_string(height) + ".mp4");
  std::uint64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    session::EditSession session = open_session(height);
    render::Compositor compositor = new_compositor();
    state.ResumeTiming();
    session::testing::ExportStageSettings settings;
    settings.width = width_of(height);
    settings.height = std::uint32_t(height);
    settings.fps = kFps;
    settings.duration_ms = 10000;
    settings.overlapped = state.range(1) != 0;
    auto run = session::testing::run_export_stages(session, compositor, output, settings);
    if (!run) {
      state.SkipWithError(run.error().text().c_str());
      break;
    }
    state.SetIterationTime(run->seconds);
    frames += run->frames;
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["ms_per_frame"] =
      benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  std::error_code ignored;
  fs::remove(output, ignored);
}
BENCHMARK(BM_Export)
    ->ArgNames({"height", "overlapped"})
    ->Args({720, 0})
    ->Args({720, 1})
    ->Args({1080, 0})
    ->Args({1080, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseManualTime();

}  // namespace
