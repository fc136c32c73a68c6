// The package preview of a 60 s 1080p60 recording with a camera, against
// its parts measured alone: opening the package, the warm-up decode of the
// screen through the video reader, and drawing one frame.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "fixtures/recording_folder.hpp"
#include "media/reader.hpp"
#include "project/package/tree_copy.hpp"
#include "render/compositor.hpp"
#include "render/gpu.hpp"
#include "session/edit_session.hpp"
#include "session/frame_scene.hpp"
#include "session/package_create.hpp"
#include "session/package_preview.hpp"

namespace {

using namespace kr;
namespace fs = std::filesystem;

const kr::test::RecordingSpec kSpec{.session_ms = {60000},
                                    .width = 1920,
                                    .height = 1080,
                                    .fps = 60,
                                    .preset = "ultrafast",
                                    .camera = true,
                                    .camera_width = 640,
                                    .camera_height = 480,
                                    .input_events = false};

const render::Gpu& bench_gpu() {
  static const render::Gpu gpu = [] {
    auto opened = render::gpu_init();
    if (!opened) std::abort();
    return *opened;
  }();
  return gpu;
}

// A package around a copy of the shared generated recording.
const fs::path& bench_package() {
  static const fs::path package = [] {
    auto shared = kr::test::shared_recording_folder(kSpec);
    if (!shared) std::abort();
    const fs::path root = fs::temp_directory_path() / "kr_session_preview_bench";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    const project::ImportProgress progress;
    if (!project::copy_dir_recursive(*shared, root / "Display", progress)) std::abort();
    auto made = session::create_package(root / "Display", {.title = "Display", .projects_dir = root / "projects"});
    if (!made) std::abort();
    return made->path;
  }();
  return package;
}

constexpr std::uint32_t kWidth = 960;
constexpr std::uint32_t kHeight = 540;
constexpr double kTime = 6000;

void BM_RenderPackagePreview(benchmark::State& state) {
  bench_package();  // made once, outside the measured loop
  for (auto _ : state)
    if (!session::render_package_preview(bench_package())) state.SkipWithError("the preview failed");
}
BENCHMARK(BM_RenderPackagePreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenPackage(benchmark::State& state) {
  bench_package();
  for (auto _ : state) benchmark::DoNotOptimize(session::open_package(bench_package(), bench_gpu()));
}
BENCHMARK(BM_OpenPackage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The screen's frames of the warm-up's two seconds, decoded at the size the
// preview draws.
void BM_WarmUpDecode(benchmark::State& state) {
  const fs::path screen = bench_package() / "recording" / kr::test::display_playlist_name(0);
  for (auto _ : state) {
    auto reader = media::VideoReader::open(
        screen, {.fps = 60, .max_width = kWidth, .start_ms = kTime - 2000, .origin = media::InputOrigin::OwnRecording});
    if (!reader) state.SkipWithError("the reader did not open");
    while (reader) {
      auto frame = reader->next_frame();
      if (!frame || !*frame || (*frame)->time_ms >= kTime) break;
    }
  }
}
BENCHMARK(BM_WarmUpDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame drawn by a session that has reached the frame time.
void BM_OneSessionFrame(benchmark::State& state) {
  auto session = session::open_package(bench_package(), bench_gpu());
  auto compositor = render::compositor_new(bench_gpu());
  if (!session || !compositor) return state.SkipWithError("no session");
  for (double t = kTime - 2000; t < kTime; t += 1000.0 / 60) (void)session::build_frame_scene(*session, t, kWidth, kHeight);
  for (auto _ : state) {
    if (!session::render_session_frame(*session, *compositor, kTime, kWidth, kHeight)) state.SkipWithError("no frame");
    benchmark::DoNotOptimize(render::read_back_frame(*compositor));
  }
}
BENCHMARK(BM_OneSessionFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
