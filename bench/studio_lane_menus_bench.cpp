// One editor frame's timeline panel on the one-hour package (1,600 px wide,
// in the headless toolkit) with a take's, a music clip's or a zoom's menu
// open (the package holds 300 zooms), against the same frame with the menu
// closed, in the same run. The open menus work out the takes' placements,
// the music clips or the zoom's rows and the lane list every frame. Medians
// of five repetitions; the goal is under 0.5 ms more with a menu open.

#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "app/editor/editor_state.hpp"
#include "audio/audio_decoders.hpp"
#include "app/timeline/lane_menu_actions.hpp"
#include "app/timeline/panel_frame.hpp"
#include "app/timeline/zoom_mask_menu_actions.hpp"
#include "bench_hour_package.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/testing/headless_imgui.hpp"

namespace {

using namespace kr;

app::EditorState& hour_editor() {
  static app::EditorStatePtr editor = bench::open_hour_package_editor("kr-lane-menus-bench");
  return *editor;
}

// 0: closed, 1: a take's menu in the middle of the hour, 2: a music clip's,
// 3: the middle zoom's.
void BM_TimelineFrameWithLaneMenu(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({1600, 900});
  app::EditorState& editor = hour_editor();
  editor.timeline = app::TimelineState{};
  const auto frame = [&] { imgui.frame([&] { studio::editor_timeline_panel(editor); }); };
  frame();
  // Every case measures the lanes with the recording's waveform in: the
  // first frame asks for the audio, decoded in the background.
  audio::wait_for_audio_decodes(std::chrono::seconds(120));
  frame();
  const project::Scene& scene = editor.session.package.project.scenes.front();
  const std::string take = scene.voiceOvers[scene.voiceOvers.size() / 2].id;
  const double middle = editor.timeline_end_ms() / 2;
  if (state.range(0) == 1) app::open_timeline_menu(editor.timeline, {std::string(app::kVoiceOverMenu), take, {}}, middle);
  if (state.range(0) == 2) app::open_timeline_menu(editor.timeline, {std::string(app::kMusicMenu), "mu1", {}}, middle);
  if (state.range(0) == 3) {
    const std::string zoom = scene.zooms[scene.zooms.size() / 2].id;
    app::open_timeline_menu(editor.timeline, {std::string(app::kZoomItemMenu), zoom, {}}, middle);
  }
  frame();
  frame();
  for (auto _ : state) frame();
  if (state.range(0) != 0 && !editor.timeline.menu) state.SkipWithError("the menu did not stay open");
  static const char* const kLabels[] = {"menu closed", "voice-over menu", "music menu", "zoom menu"};
  state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_TimelineFrameWithLaneMenu)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
