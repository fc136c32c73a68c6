// The shell's work on every hovered file (the openable-path test, asked each
// frame while a file hovers over the window) and on the preferences file
// (read at start, written after every change of the recent list).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/services/prefs.hpp"
#include "app/services/file_kinds.hpp"

namespace {

using namespace kr;
namespace fs = std::filesystem;

app::Prefs full_prefs() {
  app::Prefs prefs;
  for (int i = 0; i < 12; ++i)
    prefs.recent.emplace_back("/home/someone/Documents/Kestrova Projects/Recording " + std::to_string(i) +
                              " 2024-05-01 10.00.00.kestrova");
  prefs.appearance = app::Appearance::Dark;
  prefs.last_update_check = 1'700'000'000;
  return prefs;
}

void BM_ParsePrefs(benchmark::State& state) {
  const std::string text = app::prefs_file_text(full_prefs());
  for (auto _ : state) {
    auto prefs = app::parse_prefs(text);
    benchmark::DoNotOptimize(prefs);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParsePrefs);

void BM_PrefsFileText(benchmark::State& state) {
  const app::Prefs prefs = full_prefs();
  for (auto _ : state) {
    auto text = app::prefs_file_text(prefs);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_PrefsFileText);

// A hovered package (named only, never looked up) and a hovered video (one
// attribute query).
void BM_IsOpenablePath(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("kr-shell-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path video = folder / "Screencast.MP4";
  std::ofstream(video) << "";
  const fs::path package = "/home/someone/Documents/Kestrova Projects/Trip.kestrova";
  for (auto _ : state) {
    benchmark::DoNotOptimize(app::is_openable_path(package));
    benchmark::DoNotOptimize(app::is_openable_path(video));
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_IsOpenablePath);

}  // namespace
