// The export of a 60 s 1080p30 recording made into a package as the
// recording screen makes one (the default look: the whole display fills the
// frame, square-cornered, over the wallpaper, with its shadow): the export
// job from opening to the written video, in CPU-seconds (user + system of
// this process and of every ffmpeg it waited for) and wall-clock seconds;
// and each stage of the export alone, per frame: the screen's decoding,
// the drawing of a frame on the GPU, its read-back and its encoding.
//
// The export should take at most 1.1 times the wall time of its slowest
// stage. Run it with --benchmark_repetitions=5 (or in alternating rounds
// against another build) and read the medians; the "load" counter is the
// machine's load average over the last minute when the run ended.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "bench_export.hpp"
#include "bench_gpu.hpp"
#include "export/export_worker.hpp"
#include "fixtures/recording_folder.hpp"
#include "media/writer.hpp"
#include "project/package/tree_copy.hpp"
#include "render/compositor.hpp"
#include "render/gpu.hpp"
#include "session/edit_session.hpp"
#include "session/frame_pipeline.hpp"
#include "session/frame_scene.hpp"
#include "session/package_create.hpp"

namespace {

using namespace kr;
namespace fs = std::filesystem;
using bench::bench_gpu;
using bench::cpu_seconds;
using bench::new_compositor;
using bench::gpu_finish;
using Clock = std::chrono::steady_clock;

constexpr double kFps = 30;
constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr int kStageFrames = 300;  // 10 s of the video per stage measurement

const kr::test::RecordingSpec& kSpec = bench::kExportRecording;

fs::path work_folder() { return fs::temp_directory_path() / "kr_export_cpu_bench"; }

const fs::path& bench_package() {
  static const fs::path package = [] {
    auto shared = kr::test::shared_recording_folder(kSpec);
    if (!shared) {
      std::fprintf(stderr, "%s\n", shared.error().text().c_str());
      std::abort();
    }
    const fs::path root = work_folder();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (!project::copy_dir_recursive(*shared, root / "Display", project::ImportProgress{})) std::abort();
    auto made = session::create_package(root / "Display", {.title = "Display", .projects_dir = root / "projects"});
    if (!made) {
      std::fprintf(stderr, "%s\n", made.error().chain().c_str());
      std::abort();
    }
    return made->path;
  }();
  return package;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void report_load(benchmark::State& state) {
  double load[1] = {0};
  if (::getloadavg(load, 1) == 1) state.counters["load"] = load[0];
}

session::EditSession open_session() {
  return bench::open_bench_session(bench_package());
}

// The whole export job at 1080p30 with the sound: CPU-seconds and wall time.
void BM_ExportJob(benchmark::State& state) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const fs::path package = bench_package();
  const fs::path output = work_folder() / "export.mp4";
  double cpu = 0, wall = 0;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    const double cpu_before = cpu_seconds();
    const auto start = Clock::now();
    auto exported = bench::run_export_job(package, output, kFps, 0.75, kHeight);
    wall += seconds_since(start);
    cpu += cpu_seconds() - cpu_before;
    if (!exported) return state.SkipWithError(exported.error().c_str());
    frames = *exported;
  }
  const double n = double(state.iterations());
  state.counters["cpu_s"] = cpu / n;
  state.counters["wall_s"] = wall / n;
  state.counters["ms_per_frame"] = frames ? wall / n * 1000 / double(frames) : 0;
  report_load(state);
  std::error_code ignored;
  fs::remove(output, ignored);
}
BENCHMARK(BM_ExportJob)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Times `round` (kStageFrames frames of a stage; it gives the error text of
// a failure, else null) in every round and sets the per-frame wall time and
// CPU time.
template <class Round>
void time_stage(benchmark::State& state, Round round) {
  double wall = 0, cpu = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const double cpu_before = cpu_seconds();
    const auto start = Clock::now();
    if (const char* failed = round()) return state.SkipWithError(failed);
    wall += seconds_since(start);
    cpu += cpu_seconds() - cpu_before;
    frames += kStageFrames;
  }
  state.counters["ms_per_frame"] = wall * 1000 / double(std::max<std::int64_t>(frames, 1));
  state.counters["cpu_ms_per_frame"] = cpu * 1000 / double(std::max<std::int64_t>(frames, 1));
  report_load(state);
}

// The screen channel brought forward frame by frame at the export's rate,
// its upload into the texture included.
void BM_StageDecode(benchmark::State& state) {
  session::EditSession session = open_session();
  session::prepare_export_session(session, kFps);
  session.screen.fps = 60.0 / session.decode_divisor;
  time_stage(state, [&]() -> const char* {
    for (int i = 0; i < kStageFrames; ++i)
      if (!session::source_frame_at(session.screen, bench_gpu(), 20000 + double(i) * 1000.0 / kFps))
        return "decoding failed";
    return nullptr;
  });
}
BENCHMARK(BM_StageDecode)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One frame of the video drawn again and again, waiting for the GPU each
// time: the assembly and the compositing, its pictures already decoded.
void BM_StageDraw(benchmark::State& state) {
  session::EditSession session = open_session();
  session::prepare_export_session(session, kFps);
  render::Compositor compositor = new_compositor();
  if (!session::render_session_frame(session, compositor, 20000, kWidth, kHeight)) return state.SkipWithError("no frame");
  gpu_finish();
  time_stage(state, [&]() -> const char* {
    for (int i = 0; i < kStageFrames; ++i) {
      if (!session::render_session_frame(session, compositor, 20000, kWidth, kHeight)) return "no frame";
      gpu_finish();
    }
    return nullptr;
  });
}
BENCHMARK(BM_StageDraw)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Converting a drawn frame into planar YUV on the GPU, waiting for it.
void BM_StageYuvConversion(benchmark::State& state) {
  session::EditSession session = open_session();
  render::Compositor compositor = new_compositor();
  if (!session::render_session_frame(session, compositor, 20000, kWidth, kHeight)) return state.SkipWithError("no frame");
  gpu_finish();
  time_stage(state, [&]() -> const char* {
    for (int i = 0; i < kStageFrames; ++i) {
      if (!render::convert_frame_to_yuv420(compositor)) return "no conversion";
      gpu_finish();
    }
    return nullptr;
  });
}
BENCHMARK(BM_StageYuvConversion)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Reading a drawn frame back into memory, blocking.
void BM_StageReadBack(benchmark::State& state) {
  session::EditSession session = open_session();
  render::Compositor compositor = new_compositor();
  if (!session::render_session_frame(session, compositor, 20000, kWidth, kHeight)) return state.SkipWithError("no frame");
  gpu_finish();
  time_stage(state, [&]() -> const char* {
    for (int i = 0; i < kStageFrames; ++i) benchmark::DoNotOptimize(render::read_back_frame(compositor));
    return nullptr;
  });
}
BENCHMARK(BM_StageReadBack)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Encoding exported frames: a second of the video (30 different frames),
// rendered beforehand and pushed in turn, the encoder's start and finish
// included.
void BM_StageEncode(benchmark::State& state) {
  session::EditSession session = open_session();
  session::prepare_export_session(session, kFps);
  render::Compositor compositor = new_compositor();
  std::vector<std::vector<std::uint8_t>> frames_in;
  for (int i = 0; i < int(kFps); ++i) {
    if (!session::render_session_frame(session, compositor, 20000 + i * 1000.0 / kFps, kWidth, kHeight))
      return state.SkipWithError("no frame");
    auto pixels = render::read_back_frame(compositor);
    if (!pixels) return state.SkipWithError("no read-back");
    frames_in.push_back(std::move(*pixels));
  }
  media::WriterSettings settings;
  settings.fps = kFps;
  settings.width = kWidth;
  settings.height = kHeight;
  const fs::path output = work_folder() / "encode.mp4";
  time_stage(state, [&]() -> const char* {
    auto writer = media::video_writer_spawn(output, settings);
    if (!writer) return "no encoder";
    for (int i = 0; i < kStageFrames; ++i)
      if (!media::video_writer_push_frame(*writer, std::as_bytes(std::span(frames_in[i % frames_in.size()]))))
        return "push failed";
    if (!media::video_writer_finish(std::move(*writer))) return "encode failed";
    return nullptr;
  });
  std::error_code ignored;
  fs::remove(output, ignored);
}
BENCHMARK(BM_StageEncode)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
