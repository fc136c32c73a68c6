// Saving and reading a package whose project.json is large, as a long,
// heavily edited project is. The package lies on a memory file system
// (/dev/shm, or KR_BENCH_DIR) so that the figures leave out the flush to disk.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "core/json/json_writer.hpp"
#include "project/package/package_files.hpp"
#include "project/package/save_package.hpp"
#include "bench_projects.hpp"

namespace {

namespace fs = std::filesystem;
using kr::project::Json;

fs::path bench_folder() {
  if (const char* dir = std::getenv("KR_BENCH_DIR"); dir && *dir) return dir;
  if (fs::is_directory("/dev/shm")) return "/dev/shm";
  return fs::temp_directory_path();
}

kr::project::Project large_project(int items) {
  kr::project::Project project = kr::bench::large_project(items);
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

// A project whose `data` map holds 100,000 small entries in project.json
// alone (no files in the data folder): opening it reads one wide object.
void BM_ReadPackageWithWideData(benchmark::State& state) {
  kr::project::PackageFiles package = large_package(0.01);
  for (int k = 0; k < 100000; ++k) package.project.data.emplace_back("entry/" + std::to_string(k), Json(k));
  if (!kr::project::save_package(package)) state.SkipWithError("the package could not be saved");
  for (auto _ : state) {
    auto read = kr::project::read_package_files(package.path);
    if (!read) state.SkipWithError(read.error().display().c_str());
    benchmark::DoNotOptimize(read);
  }
  report_size(state, package);
  fs::remove_all(package.path);
}
BENCHMARK(BM_ReadPackageWithWideData)->Unit(benchmark::kMillisecond);

}  // namespace
