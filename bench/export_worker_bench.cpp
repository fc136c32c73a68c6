// The whole export job on the showcase package (a 10 s recording with a
// camera, cut with a cross-fade, a title card, a zoom, titles and a
// caption): `export_worker` from opening the package to the written video,
// its side files and its details, at 720p30 and 1080p60, with the audio
// mix. The "fps" counter is the rate of frames written; compare it with the
// slowest stage of kr_session_export_bench measured in the same session
// (decode, frame assembly, composite, read-back, encode): the job should
// reach at least 0.9 times that rate. Run with --benchmark_repetitions=3 or
// more and read the medians.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "export/export_worker.hpp"
#include "session/testing/showcase_package.hpp"

namespace {

using namespace kr;
namespace fs = std::filesystem;

fs::path work_folder() { return fs::temp_directory_path() / "kr_export_worker_bench"; }

void BM_ExportWorker(benchmark::State& state) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const std::int64_t height = state.range(0);
  const double fps = double(state.range(1));
  auto package = session::testing::showcase_bench_package(work_folder(), std::uint32_t(height));
  if (!package) return state.SkipWithError(package.error().text().c_str());
  const fs::path output = work_folder() / ("export-" + std::to_string(height) + ".mp4");
  std::uint64_t frames = 0;
  for (auto _ : state) {
    auto [progress_tx, progress_rx] = core::make_channel<export_::ExportProgress>();
    auto [details_tx, details_rx] = core::make_channel<export_::VideoDetails>();
    { auto dropped = std::move(details_tx); }  // local details at once
    export_::ExportJob job{output, fps, 0.75, std::uint32_t(height), true, export_::OutputKind::H264,
                           std::move(progress_tx), std::move(details_rx), *package, {}, core::CancelFlag{}};
    export_::export_worker(std::move(job));
    bool done = false;
    for (auto& message : progress_rx.drain()) {
      if (auto* progress = std::get_if<export_::ExportFrameProgress>(&message)) frames = progress->frames_done;
      if (auto* finished = std::get_if<export_::ExportFinished>(&message)) {
        if (auto* error = std::get_if<std::string>(&finished->result)) {
          state.SkipWithError(error->c_str());
          return;
        }
        done = true;
      }
    }
    if (!done) state.SkipWithError("the job sent no end");
  }
  state.counters["fps"] = benchmark::Counter(double(frames) * double(state.iterations()), benchmark::Counter::kIsRate);
  std::error_code ignored;
  fs::remove(output, ignored);
}
BENCHMARK(BM_ExportWorker)
    ->ArgNames({"height", "fps"})
    ->Args({720, 30})
    ->Args({1080, 60})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
