// Saving and reading a package whose project.json is large, as a long,
// heavily edited project is. The package lies on a memory file system
// (/dev/shm, or KR_BENCH_DIR) so that the figures leave out the flush to disk.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "core/json/json_writer.hpp"
#include "project/document/constructors.hpp"
#include "project/package/package_files.hpp"
#include "project/package/save_package.hpp"

namespace {

namespace fs = std::filesystem;
using kr::project::Json;

fs::path bench_folder() {
  if (const char* dir = std::getenv("KR_BENCH_DIR"); dir && *dir) return dir;
  if (fs::is_directory("/dev/shm")) return "/dev/shm";
  return fs::temp_directory_path();
}

// A project with one scene of `items` slices and zooms, a tenth as many
// layouts, masks and voice-overs, and an extension list of `items` clips.
kr::project::Project large_project(int items) {
  kr::project::Project project;
  project.version = "4.0.0";
  project.id = "bench";
  project.name = "Bench";
  project.createdAt = kr::core::Instant{1714557600, 250'000'000};
  project.updatedAt = project.createdAt;
  project.config = kr::project::default_config();
  kr::project::Scene scene = kr::project::new_recording_scene("Default", 0);
  Json clips = Json::array();
  for (int i = 0; i < items; ++i) {
    const double start = i * 1000.5;
    kr::project::Slice slice;
    slice.id = "slice" + std::to_string(i);
    slice.timeScale = i % 3 == 0 ? 0.5 : 1;
    slice.sourceStartMs = start;
    slice.sourceEndMs = start + 1000;
    scene.slices.push_back(std::move(slice));
    scene.zooms.push_back(kr::project::new_manual_zoom(start, start + 800, 2, 0.25, 0.75));
    if (i % 10 == 0) {
      scene.layouts.push_back(kr::project::new_layout(start, start + 500, "screen-only"));
      scene.masks.push_back(kr::project::new_mask(start, start + 500, "highlight", {{10, 20, 300, 200}}));
    }
    clips.push_back({{"id", "clip" + std::to_string(i)}, {"outputStartMs", start},
                     {"sourceStartMs", 0}, {"sourceEndMs", 500.25}, {"speed", 1}});
  }
  scene.extra["krTracks"] = Json::array({{{"id", "t"}, {"kind", "text"}, {"clips", clips}}});
  project.scenes.push_back(std::move(scene));
  project.data["last-playback-position-source-time-ms"] = 1500.0;
  return project;
}

// A package in the bench folder whose project.json is about `megabytes` MB.
kr::project::PackageFiles large_package(double megabytes) {
  const std::size_t per_item = kr::core::write_json_pretty(
      kr::project::serialize_project(large_project(1000))).size() / 1000;
  const int items = static_cast<int>(megabytes * 1e6 / static_cast<double>(per_item));
  kr::project::PackageFiles package;
  package.project = large_project(items);
  package.meta = kr::project::new_package_meta();
  package.markers = {Json{{"atMs", 1500}}};
  package.path = bench_folder() / ("kr-package-bench-" + std::to_string(::getpid()) + ".kestrova");
  fs::remove_all(package.path);
  fs::create_directories(package.path);
  return package;
}

void report_size(benchmark::State& state, const kr::project::PackageFiles& package) {
  const auto size = fs::file_size(package.path / "project.json");
  state.counters["project.json MB"] = static_cast<double>(size) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_SavePackage(benchmark::State& state) {
  const kr::project::PackageFiles package = large_package(static_cast<double>(state.range(0)));
  for (auto _ : state) {
    auto saved = kr::project::save_package(package);
    if (!saved) state.SkipWithError(saved.error().display().c_str());
  }
  report_size(state, package);
  fs::remove_all(package.path);
}
BENCHMARK(BM_SavePackage)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_ReadPackageFiles(benchmark::State& state) {
  const kr::project::PackageFiles package = large_package(static_cast<double>(state.range(0)));
  if (!kr::project::save_package(package)) state.SkipWithError("the package could not be saved");
  for (auto _ : state) {
    auto read = kr::project::read_package_files(package.path);
    if (!read) state.SkipWithError(read.error().display().c_str());
    benchmark::DoNotOptimize(read);
  }
  report_size(state, package);
  fs::remove_all(package.path);
}
BENCHMARK(BM_ReadPackageFiles)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
