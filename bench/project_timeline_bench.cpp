// Reading and writing a scene's timeline lists, as every editing command,
// lane drawing and frame assembly that uses them does (read a fresh copy,
// change it, write it back).

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "project/timeline/scene_lists.hpp"

namespace {

using namespace kr::project;

// A scene with `lanes` title and overlay lanes of 50 clips each, and 200
// recorded-audio clips.
JsonMap busy_scene(int lanes) {
  std::vector<Track> tracks;
  for (int t = 0; t < lanes; ++t) {
    Track track{.id = "t" + std::to_string(t),
                .kind = t % 2 ? TimelineTrackKind::Video : TimelineTrackKind::Text};
    if (t % 2) track.role = "overlay";
    for (int c = 0; c < 50; ++c) {
      Clip clip{.id = "c" + std::to_string(t * 50 + c), .outputStartMs = c * 1000.0,
                .sourceEndMs = 900};
      if (t % 2) {
        clip.media = "m1";
        clip.placement = "pip-br";
        clip.cornerRatio = 0.03;
        clip.shadow = 0.5;
        clip.animIn = clip.animOut = ClipAnim{"fade", 450};
      } else {
        clip.text = default_text_style("Title " + std::to_string(c));
        clip.animIn = ClipAnim{"words", 450};
        clip.animOut = ClipAnim{"blur", 450};
      }
      track.clips.push_back(std::move(clip));
    }
    tracks.push_back(std::move(track));
  }
  std::vector<AudioClip> audio;
  for (int a = 0; a < 200; ++a) {
    audio.push_back({.id = "a" + std::to_string(a), .outputStartMs = a * 500.0,
                     .sourceStartMs = a * 500.0, .sourceEndMs = a * 500.0 + 480});
  }
  JsonMap extra;
  write_scene_tracks(extra, std::move(tracks));
  write_scene_audio_clips(extra, std::move(audio));
  return extra;
}

void BM_ReadSceneTracks(benchmark::State& state) {
  const JsonMap extra = busy_scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto tracks = read_scene_tracks(extra, "s1");
    benchmark::DoNotOptimize(tracks);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 50);
}
BENCHMARK(BM_ReadSceneTracks)->Arg(2)->Arg(20);

void BM_WriteSceneTracks(benchmark::State& state) {
  JsonMap extra = busy_scene(static_cast<int>(state.range(0)));
  const auto tracks = read_scene_tracks(extra, "s1");
  for (auto _ : state) {
    write_scene_tracks(extra, tracks);
    benchmark::DoNotOptimize(extra);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 50);
}
BENCHMARK(BM_WriteSceneTracks)->Arg(2)->Arg(20);

void BM_ReadSceneAudioClips(benchmark::State& state) {
  const JsonMap extra = busy_scene(0);
  for (auto _ : state) {
    auto clips = read_scene_audio_clips(extra, "s1");
    benchmark::DoNotOptimize(clips);
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_ReadSceneAudioClips);

}  // namespace
