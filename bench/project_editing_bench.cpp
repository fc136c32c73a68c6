// Editing operations whose cost grows with the input: importing a large media
// file (read once, hashed and copied in chunks), the music fades that the
// timeline, the audio engine and the export ask for (every clip against every
// other), the fade gain of the audio callback, and placing clips on lanes.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "project/editing/audio_clips.hpp"
#include "project/editing/media_import.hpp"
#include "project/editing/music_clips.hpp"
#include "project/editing/track_clips.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kr::project;

void BM_ImportMediaFile(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("kr-editing-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
  {
    std::ofstream out(dir / "screen.mp4", std::ios::binary);
    std::string chunk(1 << 20, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 2654435761u >> 13);
    for (std::size_t written = 0; written < size; written += chunk.size()) {
      chunk[0] = static_cast<char>(written >> 20);  // no two chunks alike
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir / "pkg");
    state.ResumeTiming();
    auto item = import_media_file(dir / "pkg", dir / "screen.mp4", 60000.0, true);
    if (!item) state.SkipWithError(item.error().message.c_str());
    benchmark::DoNotOptimize(item);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
  fs::remove_all(dir);
}
BENCHMARK(BM_ImportMediaFile)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MusicClipFades(benchmark::State& state) {
  std::vector<MusicClip> clips;
  for (int i = 0; i < state.range(0); ++i) {
    clips.push_back({.id = "m" + std::to_string(i), .outputStartMs = i * 30000.0, .durationMs = 30000});
  }
  for (auto _ : state) benchmark::DoNotOptimize(music_clip_fades(clips));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MusicClipFades)->Arg(20)->Arg(200);

void BM_MusicClipFadeGain(benchmark::State& state) {
  const MusicClip clip{.id = "m", .outputStartMs = 0, .durationMs = 60000};
  double t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(music_clip_fade_gain(clip, 1000, 1000, t));
    t = t < 60000 ? t + 0.0208 : 0;  // one 48 kHz sample
  }
}
BENCHMARK(BM_MusicClipFadeGain);

// Fills lanes with `n` overlapping 3-second titles, a new one every second.
void BM_TracksInsertClip(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<Track> tracks;
    for (int i = 0; i < state.range(0); ++i) tracks_insert_clip(tracks, new_text_clip(i * 1000.0, 3000, "t"));
    benchmark::DoNotOptimize(tracks);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TracksInsertClip)->Arg(300);

void BM_PlaceAudioClip(benchmark::State& state) {
  std::vector<AudioClip> clips;
  for (int i = 0; i < state.range(0); ++i) {
    clips.push_back({.id = "a" + std::to_string(i), .outputStartMs = i * 1000.0, .sourceEndMs = 900});
  }
  clips.push_back({.id = "moved", .sourceEndMs = 500, .layer = 1});
  for (auto _ : state) benchmark::DoNotOptimize(place_audio_clip(clips, "moved", 0, state.range(0) * 500.0));
}
BENCHMARK(BM_PlaceAudioClip)->Arg(500);

}  // namespace
