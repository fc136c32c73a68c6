// The timeline's per-frame arithmetic on the one-hour project (300 slices):
// one frame's mapping (a bar every 1.5 px across 1,600 px, eight rows, each
// bar's time under the pointer and back to x), by the bisecting axis and by
// a walk over the segments, beside an empty Dear ImGui frame; one frame of an
// audio drag's snapping (its candidates over every lane item, then the
// moved clip snapped); the GUI's taking of a one-hour track's waveform
// (48 kHz stereo float, 1.4 GB, its peaks made with its samples) in total
// and the longest wait of a thread that takes the player's lock every
// millisecond meanwhile; and one frame of the
// timeline panel on the hour at the fit and at 400 px/s. Medians of five
// repetitions; the budget is 0.5 ms of a 60 fps frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/editor/editor_state.hpp"
#include "app/testing/axis_walk.hpp"
#include "app/editor/axis.hpp"
#include "app/timeline/snap.hpp"
#include "app/timeline/waveform.hpp"
#include "audio/audio_player.hpp"
#include "engine/audio_lanes.hpp"
#include "fixtures/agent/one_hour_project.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/testing/headless_imgui.hpp"

namespace {

using namespace kr;

constexpr float kPanelWidth = 1600;
constexpr float kBarEvery = 1.5f;
constexpr int kRows = 8;

const project::Project& hour() {
  static const project::Project project = test::one_hour_project();
  return project;
}

const engine::SegmentList& hour_segments() {
  static const engine::SegmentList segments = engine::timeline_segments(hour().scenes.front().slices);
  return segments;
}

app::TimelineScale frame_scale(const app::TimelineAxis& axis) {
  // The whole hour fitted into the panel, scrolled a little.
  const float px = static_cast<float>((kPanelWidth - 24) / (axis.total_ms / 1000));
  return {.origin_x = 0, .px_per_second = px, .scroll_x = 3};
}

void BM_FrameMappingBisect(benchmark::State& state) {
  for (auto _ : state) {
    const app::TimelineAxis axis = app::timeline_axis(hour_segments());
    const app::TimelineScale scale = frame_scale(axis);
    float sum = 0;
    for (int row = 0; row < kRows; ++row) {
      for (float x = 0; x < kPanelWidth; x += kBarEvery) {
        const double t = app::timeline_time_at_x(scale, axis, x);
        sum += app::timeline_time_to_x(scale, axis, t).first;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_FrameMappingBisect)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FrameMappingWalk(benchmark::State& state) {
  const engine::SegmentList& segments = hour_segments();
  const app::TimelineScale scale = frame_scale(app::timeline_axis(segments));
  for (auto _ : state) {
    float sum = 0;
    for (int row = 0; row < kRows; ++row) {
      for (float x = 0; x < kPanelWidth; x += kBarEvery) {
        const double t = app::testing::walked_output_ms_from_axis(segments, app::axis_ms_at_x(scale, x));
        sum += app::axis_x(scale, app::testing::walked_axis_ms_from_output(segments, t));
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_FrameMappingWalk)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EmptyImGuiFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({1600, 900});
  for (auto _ : state) benchmark::DoNotOptimize(imgui.frame([] {}));
}
BENCHMARK(BM_EmptyImGuiFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One editor frame's timeline panel on the hour (1,600 px wide, its rows
// and ruler drawn, the end of the frame run) in the headless context, at the
// fit (5 px/s) and at 400 px/s scrolled to the middle; the empty frame above
// is its baseline.
void BM_TimelinePanelFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({kPanelWidth, 900});
  session::EditSession session;
  session.package.project = hour();
  session.segments = hour_segments();
  app::EditorState editor(std::move(session));
  editor.playhead_ms = 1800000;
  const bool zoomed = state.range(0) != 0;
  imgui.frame([&] { studio::editor_timeline_panel(editor); });
  if (zoomed) {
    editor.timeline.px_per_second = 400;
    editor.timeline.scroll_x = 1800 * 400;
  }
  for (auto _ : state) imgui.frame([&] { studio::editor_timeline_panel(editor); });
  state.SetLabel(zoomed ? "400 px/s" : "fit");
}
BENCHMARK(BM_TimelinePanelFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AudioDragSnapFrame(benchmark::State& state) {
  const std::vector<engine::LaneItem> items = engine::lane_items(hour(), hour_segments());
  const engine::LaneItem& dragged = items[items.size() / 2];
  const double length = dragged.sourceEndMs - dragged.sourceStartMs;
  const app::TimelineAxis axis = app::timeline_axis(hour_segments());
  const app::TimelineScale scale = frame_scale(axis);
  app::SnapGuide guide;
  state.counters["candidates"] = static_cast<double>(app::timeline_snap_times(hour_segments(), items, dragged.id).size());
  for (auto _ : state) {
    const std::vector<double> times = app::timeline_snap_times(hour_segments(), items, dragged.id);
    const app::SnapTargets targets{times, 1800000, scale, axis};
    benchmark::DoNotOptimize(app::snap_moved_clip(targets, dragged.outputStartMs + 700, length, guide));
  }
}
BENCHMARK(BM_AudioDragSnapFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_HourOfPeaks(benchmark::State& state) {
  audio::EditorAudio audio;
  {
    std::vector<float> samples(std::size_t{48000} * 3600 * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 977) / 977.0f - 0.5f;
    audio::DecodedTrack track;
    track.audio = media::DecodedAudio{std::make_shared<const std::vector<float>>(std::move(samples)), 48000, 2};
    audio.player->state.tracks.push_back(std::move(track));
  }
  std::chrono::steady_clock::duration longest{};
  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::thread probe([&] {
      while (!done.load()) {
        const auto asked = std::chrono::steady_clock::now();
        { std::lock_guard lock(audio.player->mutex); }
        longest = std::max(longest, std::chrono::steady_clock::now() - asked);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    app::WaveformCache cache;
    app::waveform_peaks(cache, audio, project::AudioTrackKind::Microphone);
    done = true;
    probe.join();
    benchmark::DoNotOptimize(cache);
  }
  state.counters["longest_lock_wait_ms"] = std::chrono::duration<double, std::milli>(longest).count();
}
BENCHMARK(BM_HourOfPeaks)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
