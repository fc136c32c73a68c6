// The timeline's clip row for one frame on the one-hour package (its 300
// slices, 1,600 px wide, in the headless toolkit) with the recording's
// waveform shown (a bar every 2 px over the visible part of each clip): at
// the fit of the whole hour and at 400 px/s, beside an empty Dear ImGui
// frame in the same run. Medians of five repetitions; the goal is under
// 1 ms.

#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/editor/editor_state.hpp"
#include "app/editor/axis.hpp"
#include "app/timeline/panel_frame.hpp"
#include "app/timeline/waveform.hpp"
#include "bench_hour_package.hpp"
#include "studio/timeline/clip_row.hpp"
#include "ui/testing/headless_imgui.hpp"

namespace {

using namespace kr;

constexpr float kWidth = 1600;

app::EditorState& hour_editor() {
  static app::EditorStatePtr editor = bench::open_hour_package_editor("kr-clip-row-bench");
  return *editor;
}

// The row shows the microphone's waveform at full gain from peaks made up
// over the whole recording, whatever the package detached or decoded.
void show_waveform(app::EditorState& editor) {
  app::TimelineState& state = editor.timeline;
  state.clip_row_sources =
      app::TimelineState::ClipRowSources{editor.session.revision, {project::AudioTrackKind::Microphone}, false};
  const double duration_ms = editor.session.segments.empty() ? 1 : editor.timeline_end_ms() * 2;
  std::vector<float> peaks(static_cast<std::size_t>(duration_ms * 48 / 256) + 1);
  for (std::size_t i = 0; i < peaks.size(); ++i) peaks[i] = static_cast<float>(i % 97) / 97.0f;
  state.waveform_cache = app::waveform_of_peaks(std::move(peaks), 48000);
  editor.session.package.project.config.audio.volume = 1;
  editor.session.package.project.config.audio.muteMicrophone = false;
}

void BM_EmptyFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({kWidth, 900});
  for (auto _ : state) imgui.frame([] { ImGui::Dummy({kWidth, 200}); });
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// 0: the whole hour fitted into the panel; 1: 400 px/s in the middle.
void BM_ClipRowFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({kWidth, 900});
  app::EditorState& editor = hour_editor();
  editor.timeline = app::TimelineState{};
  show_waveform(editor);
  const app::TimelineAxis axis = app::timeline_axis(editor.session.segments);
  app::TimelineScale scale{0, 400, 0};
  if (state.range(0) == 0) {
    scale.px_per_second = app::timeline_fit_zoom(kWidth, app::axis_content_ms(axis)).value_or(5);
  } else {
    scale.scroll_x = static_cast<float>(axis.total_ms / 2000 * 400);
  }
  const studio::TimelineRect panel{0, 0, kWidth, 300};
  std::size_t boxes = 0;
  const auto frame = [&] {
    imgui.frame([&] {
      ImDrawList* painter = ImGui::GetWindowDrawList();
      const int before = painter->VtxBuffer.Size;
      benchmark::DoNotOptimize(studio::clip_row(painter, panel, scale, axis, editor.timeline, editor));
      boxes = static_cast<std::size_t>(painter->VtxBuffer.Size - before);
    });
  };
  frame();
  for (auto _ : state) frame();
  if (boxes == 0) state.SkipWithError("the row drew nothing");
  state.counters["vertices"] = static_cast<double>(boxes);
  state.SetLabel(state.range(0) == 0 ? "at the fit" : "at 400 px/s");
}
BENCHMARK(BM_ClipRowFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
