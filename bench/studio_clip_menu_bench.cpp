// One editor frame's timeline panel on the one-hour package (1,600 px wide,
// in the headless toolkit) with the clip menu open on a clip in the middle
// of the hour, against the same frame with the menu closed, in the same run.
// The open menu reads the slice list and the recording's tracks each frame.
// Medians of five repetitions; the goal is under 0.5 ms more with the menu
// open.

#include <benchmark/benchmark.h>

#include "app/editor/editor_state.hpp"
#include "app/timeline/panel_frame.hpp"
#include "bench_hour_package.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/testing/headless_imgui.hpp"

namespace {

using namespace kr;

app::EditorState& hour_editor() {
  static app::EditorStatePtr editor = bench::open_hour_package_editor("kr-clip-menu-bench");
  return *editor;
}

void BM_TimelineFrameWithClipMenu(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({1600, 900});
  app::EditorState& editor = hour_editor();
  editor.timeline = app::TimelineState{};
  const bool open = state.range(0) != 0;
  const auto frame = [&] { imgui.frame([&] { studio::editor_timeline_panel(editor); }); };
  frame();
  if (open) {
    const std::size_t middle = editor.session.package.project.scenes.front().slices.size() / 2;
    app::open_timeline_menu(editor.timeline, {"clip", "", middle}, editor.session.segments[middle].output_start_ms);
    frame();
    frame();
  }
  for (auto _ : state) frame();
  if (open && !editor.timeline.menu) state.SkipWithError("the clip menu did not stay open");
  state.SetLabel(open ? "menu open" : "menu closed");
}
BENCHMARK(BM_TimelineFrameWithClipMenu)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
