// The audio lanes of a large project, as the editor rebuilds them after every
// edit: a scene of 5000 slices with detached microphone and system audio
// (two clips per slice, stored under krAudioClips), a voice-over on every
// tenth slice and stored background music in 50 parts, or the same scene
// without a stored audio list so the clips are derived from the slices.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_projects.hpp"
#include "engine/audio_lanes.hpp"
#include "engine/timeline.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/timeline/scene_lists.hpp"

namespace {

using kr::project::AudioTrackKind;

constexpr int kSlices = 5000;

kr::project::Project audio_project(bool stored_audio, bool with_music = true) {
  kr::project::Project p = kr::bench::large_project(kSlices);
  kr::project::Scene& scene = p.scenes.front();
  for (std::size_t i = 0; i < scene.voiceOvers.size(); ++i) {
    scene.voiceOvers[i].id = "vo" + std::to_string(i);
  }
  if (stored_audio) {
    kr::project::write_scene_audio_clips(
        scene, kr::project::audio_clips_from_slices(
                   scene, {AudioTrackKind::Microphone, AudioTrackKind::SystemAudio}));
  }
  if (with_music) p.config.audio.backgroundAudioFileName = "song.mp3";
  const double length = kr::engine::timeline_segments(scene.slices).output_length_ms();
  std::vector<kr::project::MusicClip> music;
  for (int i = 0; i < 50; ++i) {
    music.push_back({.id = "m" + std::to_string(i), .outputStartMs = length / 50 * i,
                     .durationMs = length / 50});
  }
  if (with_music) kr::project::write_scene_music_clips(scene, std::move(music));
  // Settle the lanes once, as opening the project does.
  kr::engine::normalize_lanes(p, kr::engine::timeline_segments(scene.slices));
  return p;
}

void BM_SceneAudioClips(benchmark::State& state) {
  const kr::project::Project p = audio_project(state.range(0) != 0);
  const kr::project::Scene& scene = p.scenes.front();
  for (auto _ : state) {
    benchmark::DoNotOptimize(kr::engine::scene_audio_clips(
        scene, {AudioTrackKind::Microphone, AudioTrackKind::SystemAudio}, p.config.audio));
  }
}
BENCHMARK(BM_SceneAudioClips)->ArgName("stored")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_VoiceOverPlacements(benchmark::State& state) {
  const kr::project::Project p = audio_project(true);
  const auto segments = kr::engine::timeline_segments(p.scenes.front().slices);
  for (auto _ : state) {
    benchmark::DoNotOptimize(kr::engine::voice_over_placements(p.scenes.front(), segments));
  }
}
BENCHMARK(BM_VoiceOverPlacements)->Unit(benchmark::kMicrosecond);

// Normalising settled lanes: everything is read and packed. With music
// nothing is written; without, the lanes are written back each time.
void BM_NormalizeLanes(benchmark::State& state) {
  kr::project::Project p = audio_project(true, state.range(0) != 0);
  const auto segments = kr::engine::timeline_segments(p.scenes.front().slices);
  for (auto _ : state) {
    kr::engine::normalize_lanes(p, segments);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_NormalizeLanes)->ArgName("music")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Packing lanes that all start on lane 0, so every item has to look for room,
// and writing the result back.
void BM_NormalizeCrowdedLanes(benchmark::State& state) {
  kr::project::Project settled = audio_project(true);
  kr::project::Scene& scene = settled.scenes.front();
  auto clips = *kr::project::read_scene_audio_clips(scene);
  for (auto& clip : clips) clip.layer = 0;
  kr::project::write_scene_audio_clips(scene, std::move(clips));
  for (auto& take : scene.voiceOvers) take.krLayer = 0;
  const auto segments = kr::engine::timeline_segments(scene.slices);
  for (auto _ : state) {
    state.PauseTiming();
    kr::project::Project p = settled;
    state.ResumeTiming();
    kr::engine::normalize_lanes(p, segments);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_NormalizeCrowdedLanes)->Unit(benchmark::kMillisecond);

}  // namespace
