// One frame of the editor's chrome on the one-hour package in the headless
// toolkit (1,600 points wide): the header with its buttons, name and top
// bar, the transport row and the sidebar tab strip, against an empty frame
// in the same run. Medians of five repetitions; the goal is at most 1 ms
// more than the empty frame.

#include <benchmark/benchmark.h>

#include "app/shell/app.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/editor/editor_regions.hpp"
#include "studio/editor/sidebar_tab_strip.hpp"
#include "studio/editor/transport_row.hpp"
#include "ui/testing/headless_imgui.hpp"
#include "bench_hour_package.hpp"

namespace {

using namespace kr;

app::EditorState& hour_editor() {
  static app::EditorStatePtr editor = bench::open_hour_package_editor("kr-editor-chrome-bench");
  return *editor;
}

// 0: an empty frame, 1: the chrome.
void BM_EditorChromeFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({1600, 900});
  app::EditorState& editor = hour_editor();
  app::App app;
  bool leave = false;
  editor.playhead_ms = editor.timeline_end_ms() / 2;
  const auto chrome = [&] {
    studio::editor_header(app, editor, leave, {0, 0, 1600, 56});
    ImGui::SetCursorScreenPos({0, 600});
    studio::transport_row(editor);
    ImGui::SetCursorScreenPos({1200, 60});
    studio::sidebar_tab_strip(editor.sidebar_section);
  };
  const auto frame = [&] {
    imgui.frame([&] {
      if (state.range(0) == 1) chrome();
    });
  };
  frame();
  frame();
  for (auto _ : state) frame();
  state.SetLabel(state.range(0) == 0 ? "empty frame" : "header, top bar, transport and tabs");
}
BENCHMARK(BM_EditorChromeFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
