// One frame of a layer item drag on the agent tools' one-hour project (200
// titles on two text lanes, 10 overlays on a third): the dragged item
// rewritten in the first scene's lanes and the session rebuilt, as every
// frame of a held drag does, beside the session rebuild alone, a read and
// write of all lanes (what the frame avoids) and an empty Dear ImGui frame
// in the same run. Medians of five repetitions; a drag must keep 60 fps, so
// the budget is 2 ms.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench_editor.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"
#include "app/layers/layer_drag.hpp"
#include "fixtures/agent/one_hour_project.hpp"
#include "project/timeline/scene_lists.hpp"
#include "ui/testing/headless_imgui.hpp"

namespace {

using namespace kr;

app::EditorState& hour_editor() {
  static app::EditorState editor(bench::memory_session(test::one_hour_project()));
  static const bool refreshed = [] {
    app::editor_after_edit(editor);
    return true;
  }();
  benchmark::DoNotOptimize(refreshed);
  return editor;
}

// The middle unpinned title of the text lanes.
project::Clip dragged_title(const app::EditorState& editor) {
  const std::vector<project::Track> tracks = project::read_scene_tracks(editor.session.package.project.scenes.front());
  std::vector<project::Clip> unpinned;
  for (const project::Track& track : tracks) {
    for (const project::Clip& clip : track.clips) {
      if (!clip.link && clip.text) unpinned.push_back(clip);
    }
  }
  return unpinned[unpinned.size() / 2];
}

void BM_LayerDragFrame(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  const project::Clip title = dragged_title(editor);
  const app::TimelineAxis axis = app::timeline_axis(editor.session.segments);
  const app::TimelineScale scale{.origin_x = 0, .px_per_second = 40, .scroll_x = 0};
  // The pointer held over the title's own start: nothing overlaps, so every
  // frame writes the lanes and rebuilds the session.
  const float x = app::timeline_time_to_x(scale, axis, title.outputStartMs).first;
  app::begin_layer_item_drag(editor, title, app::LayerDragMode::Move, 0);
  const std::uint64_t revision = editor.session.revision;
  for (auto _ : state) {
    benchmark::DoNotOptimize(app::update_layer_item_drag(editor, {true, x}, scale, axis));
  }
  state.counters["rebuilt"] = static_cast<double>(editor.session.revision - revision) / static_cast<double>(state.iterations());
  app::update_layer_item_drag(editor, {false, std::nullopt}, scale, axis);
}
BENCHMARK(BM_LayerDragFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The session rebuild alone, the part of a frame the drag itself does not
// add.
void BM_SessionRefresh(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  for (auto _ : state) benchmark::DoNotOptimize(session::session_refresh(editor.session));
}
BENCHMARK(BM_SessionRefresh)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// All lanes read and written back whole.
void BM_TracksReadWrite(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  project::Scene& scene = editor.session.package.project.scenes.front();
  for (auto _ : state) project::write_scene_tracks(scene, project::read_scene_tracks(scene));
}
BENCHMARK(BM_TracksReadWrite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EmptyImGuiFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({1600, 900});
  for (auto _ : state) benchmark::DoNotOptimize(imgui.frame([] {}));
}
BENCHMARK(BM_EmptyImGuiFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
