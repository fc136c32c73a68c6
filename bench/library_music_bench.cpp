// What the music and audio panels do every frame while they are shown: the
// library-file check, the current track's credit side file and its credit
// line; and reading and writing a full music library file (50 favourites,
// 30 recent tracks).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "library/music/music_credit.hpp"
#include "library/music/music_library.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kr;
using namespace kr::library;

// Points the per-user data folder at a fresh temporary folder.
fs::path bench_data_folder(const char* name) {
  fs::path dir = fs::temp_directory_path() / (std::string("kr-bench-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
  return dir;
}

Library full_library() {
  Library library;
  auto track = [](int i) {
    return Track{.id = std::to_string(100000 + i),
                 .name = "Track number " + std::to_string(i),
                 .artist = "Some Artist & Friends",
                 .duration = static_cast<std::uint32_t>(120 + i),
                 .download = "https://prod-1.storage.jamendo.com/?trackid=" + std::to_string(100000 + i) + "&format=mp31",
                 .image = "https://usercontent.jamendo.com/?type=album&id=" + std::to_string(i) + "&width=300",
                 .licenseUrl = "https://creativecommons.org/licenses/by-nc-sa/3.0/",
                 .shareUrl = "https://www.jamendo.com/track/" + std::to_string(100000 + i)};
  };
  for (int i = 0; i < 50; ++i) library.favorites.push_back(track(i));
  for (int i = 50; i < 80; ++i) library.recent.push_back(track(i));
  return library;
}

void BM_RefreshUnchanged(benchmark::State& state) {
  const fs::path dir = bench_data_folder("music-refresh");
  (void)save_music_library(full_library());
  MusicLibraryWatch watch;
  refresh_music_library(watch);
  for (auto _ : state) benchmark::DoNotOptimize(refresh_music_library(watch));
  fs::remove_all(dir);
}
BENCHMARK(BM_RefreshUnchanged);

void BM_CreditOfTheCurrentTrack(benchmark::State& state) {
  const fs::path dir = bench_data_folder("music-credit");
  const Credit credit{.title = "Morning Walk", .artist = "Léa", .url = "https://www.jamendo.com/track/1234",
                      .licenseUrl = "http://creativecommons.org/licenses/by-nc-sa/3.0/"};
  (void)write_track_credit(dir, "jamendo_1234.mp3", credit);
  for (auto _ : state) {
    auto read = read_track_credit(dir, "jamendo_1234.mp3");
    benchmark::DoNotOptimize(cc_licence_code(read->licenseUrl));
    benchmark::DoNotOptimize(music_credit_line(*read));
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_CreditOfTheCurrentTrack);

void BM_ParseLibrary(benchmark::State& state) {
  const std::string text = music_library_text(full_library());
  for (auto _ : state) benchmark::DoNotOptimize(parse_music_library(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseLibrary);

void BM_SaveLibrary(benchmark::State& state) {
  const fs::path dir = bench_data_folder("music-save");
  const Library library = full_library();
  for (auto _ : state) benchmark::DoNotOptimize(save_music_library(library));
  fs::remove_all(dir);
}
BENCHMARK(BM_SaveLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
