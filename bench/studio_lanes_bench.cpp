// One frame of the timeline panel with every lane the hour's project has
// (300 zooms, 60 masks, 30 chapters, 200 titles and 10 overlays on three
// layer lanes), at the fit and at 400 px/s scrolled to the middle, idle and
// while a zoom is dragged, beside an empty Dear ImGui frame in the same run.
// Medians of five repetitions; the goal is the timeline under 4 ms.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/editor/editor_state.hpp"
#include "app/timeline/zoom_mask.hpp"
#include "app/timeline/zoom_mask_lanes.hpp"
#include "fixtures/agent/one_hour_project.hpp"
#include "session/track_store.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/testing/headless_imgui.hpp"

namespace {

using namespace kr;

constexpr float kPanelWidth = 1600;

const project::Project& hour() {
  static const project::Project project = test::one_hour_project();
  return project;
}

session::EditSession hour_session() {
  session::EditSession session;
  session.package.project = hour();
  session.segments = engine::timeline_segments(hour().scenes.front().slices);
  session.tracks = session::index_session_tracks(session.package.project, session.segments);
  session.sources.duration_ms = 3945000;
  return session;
}

void BM_EmptyFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({kPanelWidth, 900});
  for (auto _ : state) imgui.frame([] {});
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Arg 0: zoomed (400 px/s) or at the fit; arg 1: a zoom's move runs.
void BM_TimelineWithEveryLane(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({kPanelWidth, 900});
  app::EditorState editor(hour_session());
  editor.playhead_ms = 1800000;
  const bool zoomed = state.range(0) != 0;
  const bool dragging = state.range(1) != 0;
  imgui.frame([&] { studio::editor_timeline_panel(editor); });
  if (zoomed) {
    editor.timeline.px_per_second = 400;
    editor.timeline.scroll_x = 1800 * 400;
  }
  if (dragging) {
    const std::vector<app::ZoomMaskLaneItem> zooms = app::zoom_mask_lane_items(editor.session.package.project.scenes.front(), false);
    editor.timeline.range_drag =
        app::begin_zoom_mask_drag(editor, false, zooms[zooms.size() / 2].id, {app::RangeDragMode::Move, false, 0}, 800,
                                  app::zoom_mask_snap_times(editor.session.segments), editor.session.sources.duration_ms);
    imgui.io().MouseDown[0] = true;
  }
  float x = 800;
  for (auto _ : state) {
    // A drag moves the pointer a pixel each frame, back and forth.
    if (dragging) imgui.io().MousePos = {x = (x == 800 ? 801.0f : 800.0f), 300};
    imgui.frame([&] { studio::editor_timeline_panel(editor); });
  }
  state.SetLabel(std::string(zoomed ? "400 px/s" : "fit") + (dragging ? ", zoom drag" : ", idle"));
}
BENCHMARK(BM_TimelineWithEveryLane)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
