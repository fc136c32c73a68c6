#pragma once
// Large documents for the benchmarks that open, read, save and edit
// projects: a project of many items and an hour of recorded input.

#include <cmath>
#include <string>
#include <utility>

#include "engine/input_timeline.hpp"
#include "project/document/items.hpp"
#include "project/document/project.hpp"

namespace kr::bench {

inline constexpr double kHourMs = 3600 * 1000;

// One hour of input: a pointer event every 16 ms (225,000 points) on a slow
// curve and a click every two seconds.
inline engine::InputTimeline hour_of_input() {
  engine::InputTimeline timeline;
  timeline.cursor_types = {"arrow"};
  for (double t = 0; t < kHourMs; t += 16) {
    const double phase = t / 7000;
    timeline.mouse_points.push_back(
        {.x = 960 + 800 * std::sin(phase), .y = 540 + 400 * std::cos(phase * 1.3), .time_ms = t});
  }
  for (double t = 1000; t < kHourMs; t += 2000) {
    timeline.clicks.push_back({.time_ms = t, .x = 960, .y = 540, .down = true});
    timeline.clicks.push_back({.time_ms = t + 90, .x = 960, .y = 540, .down = false});
  }
  return timeline;
}

// One scene of `items` slices and zooms (a transition on every tenth
// slice), a tenth as many layouts, masks and voice-overs, and a text track of
// `items` clips.
inline project::Project large_project(int items) {
  using project::Json;
  project::Project p;
  p.version = "4.0.0";
  p.id = "bench";
  p.name = "Bench";
  p.createdAt = core::Instant{1714557600, 250'000'000};
  p.updatedAt = p.createdAt;
  p.config = project::default_config();
  project::Scene scene = project::new_recording_scene("Default", 0);
  Json clips = Json::array();
  for (int i = 0; i < items; ++i) {
    const double start = i * 1000.5;
    project::Slice slice;
    slice.id = "slice" + std::to_string(i);
    slice.timeScale = i % 3 == 0 ? 0.5 : 1;
    slice.sourceStartMs = start;
    slice.sourceEndMs = start + 1000;
    if (i % 10 == 0) slice.krTransition = project::Transition{"crossfade", 300};
    scene.slices.push_back(std::move(slice));
    scene.zooms.push_back(project::new_manual_zoom(start, start + 800, 2, 0.25, 0.75));
    if (i % 10 == 0) {
      scene.layouts.push_back(project::new_layout(start, start + 500, "screen-only"));
      scene.masks.push_back(project::new_mask(start, start + 500, "highlight", {{10, 20, 300, 200}}));
      scene.voiceOvers.push_back(project::VoiceOver{.id = "v", .sourceStartMs = start,
                                                    .voiceoverDurationMs = 900,
                                                    .fileName = "take.wav", .krLayer = 1});
    }
    clips.push_back({{"id", "clip" + std::to_string(i)}, {"outputStartMs", start},
                     {"sourceStartMs", 0}, {"sourceEndMs", 500.25}, {"speed", 1}});
  }
  scene.extra["krTracks"] = Json::array({{{"id", "t"}, {"kind", "text"}, {"clips", clips}}});
  p.scenes.push_back(std::move(scene));
  return p;
}

}  // namespace kr::bench
