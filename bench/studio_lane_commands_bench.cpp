// The zoom, mask and chapter commands on the one-hour package (300 zooms,
// 60 masks, 30 chapters, 9,000 caption words) opened in the editor: adding a
// chapter (its title from the words, the undo step and the after-edit
// refresh), setting up a zoom's drag (bounds, snap times over 300 pieces and
// the project's snapshot) and adding a blur mask, beside an empty Dear ImGui
// frame and the edit road's undo step and refresh alone, which the commands
// share. Each added item is undone outside the timing. Medians of five
// repetitions; the goal is a click that costs less than a 60 fps frame.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_hour_package.hpp"
#include "app/chapters/chapter_commands.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/timeline/zoom_mask.hpp"
#include "app/editor/editor_state.hpp"
#include "ui/testing/headless_imgui.hpp"

namespace {

using namespace kr;

app::EditorState& hour_editor() {
  static app::EditorStatePtr editor = bench::open_hour_package_editor("kr_lane_commands_bench");
  return *editor;
}

void undo_outside_timing(benchmark::State& state, app::EditorState& editor) {
  state.PauseTiming();
  app::editor_undo(editor);
  editor.redo_history.clear();
  state.ResumeTiming();
}

void BM_AddChapterAtTime(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  state.counters["words"] = static_cast<double>(editor.session.captions.words.size());
  double t = 0;
  for (auto _ : state) {
    t = t > 3.0e6 ? 0 : t + 12345;
    app::add_chapter_at_time(editor, t);
    undo_outside_timing(state, editor);
  }
}
BENCHMARK(BM_AddChapterAtTime)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BeginZoomMaskDrag(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  const project::Scene& scene = editor.session.package.project.scenes.front();
  const std::string id = scene.zooms[scene.zooms.size() / 2].id;
  std::vector<double> snap_times;
  for (const engine::Segment& segment : editor.session.segments) snap_times.push_back(segment.output_start_ms);
  snap_times.push_back(editor.timeline_end_ms());
  for (auto _ : state) {
    benchmark::DoNotOptimize(app::begin_zoom_mask_drag(editor, false, id, {app::RangeDragMode::Move, false, 0}, 100,
                                                       snap_times, editor.session.sources.duration_ms));
  }
}
BENCHMARK(BM_BeginZoomMaskDrag)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The snapshot the drag takes: one copy of the hour's project.
void BM_ProjectCopy(benchmark::State& state) {
  const project::Project& project = hour_editor().session.package.project;
  for (auto _ : state) {
    project::Project copy = project;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_ProjectCopy)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AddBlurMask(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  // A playhead with room for a mask: the first of a row of tries that adds one.
  const std::size_t masks = editor.session.package.project.scenes.front().masks.size();
  for (double t = 1000; t < editor.timeline_end_ms(); t += 7777) {
    editor.playhead_ms = t;
    app::add_blur_mask(editor);
    if (editor.session.package.project.scenes.front().masks.size() > masks) break;
  }
  app::editor_undo(editor);
  for (auto _ : state) {
    app::add_blur_mask(editor);
    undo_outside_timing(state, editor);
  }
}
BENCHMARK(BM_AddBlurMask)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What every command above pays for the edit road alone: an undo step that
// changes nothing and the after-edit refresh of the hour.
void BM_EditRoadAlone(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  for (auto _ : state) {
    app::undoable_edit(editor, [] {});
    undo_outside_timing(state, editor);
  }
}
BENCHMARK(BM_EditRoadAlone)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EmptyImGuiFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({1600, 900});
  for (auto _ : state) benchmark::DoNotOptimize(imgui.frame([] {}));
}
BENCHMARK(BM_EmptyImGuiFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
