// A frame of the layer item inspector in the sidebar on the agent tools'
// one-hour project (200 titles on two text lanes, 10 overlays on a third):
// idle with a title or an overlay selected (the first scene's lanes read
// every frame), and while "Size" is dragged (each frame also writes the
// title in place, rebuilds the session and hands the project to the audio
// player, as a held slider does), beside an empty Dear ImGui frame in the
// same run. Medians of five repetitions; goals 1 ms idle, 2 ms dragging.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "bench_editor.hpp"
#include "fixtures/agent/one_hour_project.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"
#include "app/layers/item_inspector_rules.hpp"
#include "app/editor/edit_rules.hpp"
#include "studio/sidebar/sidebar_host.hpp"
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
  editor.undo_history.clear();
  return editor;
}

// The id of the middle item with text (`title`) or without.
std::string middle_item(const app::EditorState& editor, bool title) {
  const std::vector<project::Track> tracks = project::read_scene_tracks(editor.session.package.project.scenes.front());
  std::vector<std::string> ids;
  for (const project::Track& track : tracks) {
    for (const project::Clip& clip : track.clips) {
      if (clip.text.has_value() == title) ids.push_back(clip.id);
    }
  }
  return ids.at(ids.size() / 2);
}

void sidebar_frame(ui::testing::HeadlessImGui& gui, app::EditorState& editor) {
  gui.begin_frame();
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize({360, 800});
  ImGui::Begin("sidebar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  studio::sidebar_host(editor, app::SidebarSection::General);
  ImGui::End();
  benchmark::DoNotOptimize(gui.end_frame()->TotalVtxCount);
}

void BM_EmptyImGuiFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui gui;
  for (auto _ : state) {
    gui.begin_frame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({360, 800});
    ImGui::Begin("sidebar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::End();
    benchmark::DoNotOptimize(gui.end_frame()->TotalVtxCount);
  }
}
BENCHMARK(BM_EmptyImGuiFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The inspector idle on a title (arg 1) or an overlay (arg 0).
void BM_LayerInspectorIdle(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  app::select_layer_item(editor, middle_item(editor, state.range(0) != 0));
  ui::testing::HeadlessImGui gui;
  for (auto _ : state) sidebar_frame(gui, editor);
  editor.selected_layer_item.reset();
}
BENCHMARK(BM_LayerInspectorIdle)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A frame of "Size" held and moving: the title written in place, the
// session rebuilt, the audio resynchronised, the sidebar drawn.
void BM_LayerInspectorSizeDrag(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  const std::string id = middle_item(editor, true);
  app::select_layer_item(editor, id);
  ui::testing::HeadlessImGui gui;
  int step = 0;
  for (auto _ : state) {
    const double size = 0.06 + 0.001 * (++step % 60);
    app::change_layer_item(editor, id, [&](project::Clip& item) { item.text->sizeRatio = size; });
    app::live_refresh(editor, app::LiveAudio::Sync);
    sidebar_frame(gui, editor);
  }
  editor.selected_layer_item.reset();
}
BENCHMARK(BM_LayerInspectorSizeDrag)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
