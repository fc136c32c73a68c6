// The per-frame cost of the track, caption and shortcut layers: finding the
// visible clips among many, building the layers of cached titles, pictures,
// captions and key caps, rendering a title during its words entrance, and
// gathering the captions of an hour-long transcript.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_gpu.hpp"
#include "project/config/config.hpp"
#include "project/editing/transcript_files.hpp"
#include "project/package/package_files.hpp"
#include "project/timeline/scene_lists.hpp"
#include "render/gpu.hpp"
#include "session/caption_layers.hpp"
#include "session/shortcut_overlay.hpp"
#include "session/track_layers.hpp"
#include "session/track_store.hpp"

namespace {

using namespace kr;
namespace fs = std::filesystem;
using bench::bench_gpu;

project::Project project_of(std::vector<project::Track> tracks, double length_ms) {
  project::Project project;
  project.config = project::default_config();
  project::Scene scene;
  scene.id = "scene";
  project::Slice slice;
  slice.id = "s";
  slice.sourceEndMs = length_ms;
  scene.slices = {slice};
  project::write_scene_tracks(scene, std::move(tracks));
  project.scenes.push_back(std::move(scene));
  return project;
}

project::Clip title(std::string id, double start_ms, double length_ms) {
  project::Clip clip;
  clip.id = std::move(id);
  clip.outputStartMs = start_ms;
  clip.sourceEndMs = length_ms;
  clip.text = project::default_text_style("Meet the *new* editor");
  clip.animIn = project::ClipAnim{"words", 1000};
  clip.animOut = project::ClipAnim{"blur", 450};
  return clip;
}

// 20 title tracks of 50 clips of 2 s, one every 10 s: an hour and a half.
void BM_TrackItemsAt(benchmark::State& state) {
  std::vector<project::Track> tracks;
  for (int t = 0; t < 20; ++t) {
    project::Track track;
    track.id = "t" + std::to_string(t);
    track.kind = project::TimelineTrackKind::Text;
    for (int c = 0; c < 50; ++c)
      track.clips.push_back(title("c" + std::to_string(t * 50 + c), c * 10000.0 + t * 400, 2000));
    tracks.push_back(std::move(track));
  }
  const auto project = project_of(std::move(tracks), 500000);
  const auto segments = engine::timeline_segments(project.scenes[0].slices);
  const session::TrackStore store = session::index_session_tracks(project, segments);
  double t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(session::track_items_at(store, segments, t));
    t = t < 500000 ? t + 16.667 : 0;
  }
}
BENCHMARK(BM_TrackItemsAt);

// A still title: every frame builds its request and key and reuses the picture.
void BM_StillTitleFrame(benchmark::State& state) {
  project::Clip clip = title("still", 0, 1e9);
  clip.animIn.reset();
  clip.animOut.reset();
  project::Track track;
  track.id = "t";
  track.kind = project::TimelineTrackKind::Text;
  track.clips = {clip};
  const auto project = project_of({track}, 1e9);
  const auto segments = engine::timeline_segments(project.scenes[0].slices);
  session::TrackStore store = session::index_session_tracks(project, segments);
  std::vector<render::Layer> layers;
  double t = 0;
  for (auto _ : state) {
    layers.clear();
    session::track_item_layers(store, bench_gpu(), "/unused", session::track_items_at(store, segments, t), t, 1920,
                               1080, 1920, layers);
    t += 16.667;
  }
}
BENCHMARK(BM_StillTitleFrame);

// A 1080p title during its words entrance: rendered again at most when its
// quantised word states change.
void BM_EnteringTitleFrame(benchmark::State& state) {
  project::Track track;
  track.id = "t";
  track.kind = project::TimelineTrackKind::Text;
  track.clips = {title("entering", 0, 1e9)};
  const auto project = project_of({track}, 1e9);
  const auto segments = engine::timeline_segments(project.scenes[0].slices);
  session::TrackStore store = session::index_session_tracks(project, segments);
  std::vector<render::Layer> layers;
  double t = 0;
  for (auto _ : state) {
    layers.clear();
    session::track_item_layers(store, bench_gpu(), "/unused", session::track_items_at(store, segments, t), t, 1920,
                               1080, 1920, layers);
    t = t < 1000 ? t + 16.667 : 0;
  }
}
BENCHMARK(BM_EnteringTitleFrame)->Unit(benchmark::kMillisecond);

// Word-by-word highlight captions over a thousand lines at 60 frames a second.
void BM_CaptionFrame(benchmark::State& state) {
  session::SessionCaptions captions;
  for (int i = 0; i < 4000; ++i)
    captions.words.push_back({"word" + std::to_string(i % 10), i * 300.0, i * 300.0 + 250});
  session::set_caption_compact(captions, true, true);
  project::CaptionsConfig config = project::default_captions_config();
  config.krStyle = "highlight";
  config.wordsReveal = "word-by-word";
  std::vector<render::Layer> layers;
  double s = 0;
  for (auto _ : state) {
    layers.clear();
    session::caption_layers(captions, config, bench_gpu(), s, 1920, 1080, layers);
    s = s < 1200000 ? s + 16.667 : 0;
  }
}
BENCHMARK(BM_CaptionFrame);

void BM_ShortcutFrame(benchmark::State& state) {
  session::SessionShortcuts shortcuts;
  for (int i = 0; i < 2000; ++i) shortcuts.labels.push_back({{"⌘", i % 2 ? "K" : "S"}, i * 2000.0});
  project::CaptionsConfig config = project::default_captions_config();
  config.enableShortcuts = true;
  std::vector<render::Layer> layers;
  double s = 0;
  for (auto _ : state) {
    layers.clear();
    session::shortcut_layers(shortcuts, config, bench_gpu(), s, 1920, 1080, layers);
    s = s < 4000000 ? s + 16.667 : 0;
  }
}
BENCHMARK(BM_ShortcutFrame);

// An hour of speech (12,000 words) in the transcript of one microphone session.
void BM_BuildCaptions(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "kr-bench-captions";
  std::vector<project::TranscriptItem> items;
  for (std::uint32_t i = 0; i < 12000; ++i)
    items.push_back({.index = i, .startMs = i * 300.0, .endMs = i * 300.0 + 250, .text = "word" + std::to_string(i)});
  if (!project::save_transcript(project::new_microphone_transcript(0, {.type = "whisper"}, std::move(items)), folder))
    std::abort();
  project::PackageFiles package;
  package.path = folder;
  package.project = project_of({}, 3600000);
  package.recording = project::RecordingMetadata{};
  project::Recorder microphone;
  microphone.type = "microphone";
  microphone.sessions.resize(1);
  package.recording->recorders = {microphone};
  const auto segments = engine::timeline_segments(package.project.scenes[0].slices);
  const session::RecordingSources sources;
  for (auto _ : state) benchmark::DoNotOptimize(session::build_captions(package, sources, segments));
  fs::remove_all(folder);
}
BENCHMARK(BM_BuildCaptions)->Unit(benchmark::kMillisecond);

}  // namespace
