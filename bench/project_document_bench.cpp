// Reading and writing a large project document, as opening and saving a
// long, heavily edited project does.

#include <string>

#include <benchmark/benchmark.h>

#include "core/json/envelope.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "project/document/project.hpp"

namespace {

using kr::project::Json;

// A project with one scene of `items` slices and zooms and a tenth as many
// layouts, masks and voice-overs, plus an extension list of as many clips.
std::string project_text(int items) {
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
    if (i % 10 == 0) slice.krTransition = kr::project::Transition{"crossfade", 300};
    scene.slices.push_back(std::move(slice));
    scene.zooms.push_back(kr::project::new_manual_zoom(start, start + 800, 2, 0.25, 0.75));
    if (i % 10 == 0) {
      scene.layouts.push_back(kr::project::Layout{.id = "l", .sourceStartMs = start,
                                                  .sourceEndMs = start + 500, .type = "screen-only"});
      scene.masks.push_back(kr::project::Mask{.id = "m", .sourceStartMs = start,
                                              .sourceEndMs = start + 500, .type = "highlight",
                                              .bounds = {{10, 20, 300, 200}}});
      scene.voiceOvers.push_back(kr::project::VoiceOver{.id = "v", .sourceStartMs = start,
                                                        .voiceoverDurationMs = 900,
                                                        .fileName = "take.wav", .krLayer = 1});
    }
    clips.push_back({{"id", "clip" + std::to_string(i)}, {"outputStartMs", start},
                     {"sourceStartMs", 0}, {"sourceEndMs", 500.25}, {"speed", 1}});
  }
  scene.extra["krTracks"] = Json::array({{{"id", "t"}, {"kind", "text"}, {"clips", clips}}});
  project.scenes.push_back(std::move(scene));
  return kr::core::write_json_pretty(kr::project::serialize_project(project));
}

void BM_ParseAndReadProject(benchmark::State& state) {
  const std::string text = project_text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto project = kr::project::deserialize_project(*kr::core::parse_json(text));
    benchmark::DoNotOptimize(project);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAndReadProject)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_ReadProjectValue(benchmark::State& state) {
  const Json value = *kr::core::parse_json(project_text(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto project = kr::project::deserialize_project(value);  // a copy, then moved out of
    benchmark::DoNotOptimize(project);
  }
}
BENCHMARK(BM_ReadProjectValue)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_WriteProjectFile(benchmark::State& state) {
  const std::string text = project_text(static_cast<int>(state.range(0)));
  const auto project = *kr::project::deserialize_project(*kr::core::parse_json(text));
  const std::string_view dates[] = {"createdAt", "updatedAt", "lastSavedAt"};
  for (auto _ : state) {
    auto file = kr::core::encode_document_file(kr::project::serialize_project(project), dates);
    benchmark::DoNotOptimize(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WriteProjectFile)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
