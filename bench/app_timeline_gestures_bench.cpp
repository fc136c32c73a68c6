// The timeline's drags on the one-hour package opened in the editor: a
// 120-frame drag of a clip's end handle, 120-frame moves of a zoom, of a
// detached microphone clip and of a voice-over take (whose snap candidates
// hold every lane item's edges, gathered each frame), each frame's edit with
// its snapping and in-place refresh, the release's commit timed with them. Beside them an empty Dear ImGui frame, and the snapshot's
// segments built once (as the drags do at press) against building them on
// every frame. Medians of five repetitions; the goal is under 2 ms a frame.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "bench_hour_package.hpp"
#include "engine/timeline.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/timeline/audio_drags.hpp"
#include "app/timeline/gestures.hpp"
#include "engine/audio_lanes.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/timeline/zoom_mask.hpp"
#include "app/editor/editor_state.hpp"
#include "ui/testing/headless_imgui.hpp"

namespace {

using namespace kr;

constexpr int kFrames = 120;

app::EditorState& hour_editor() {
  static app::EditorStatePtr editor = bench::open_hour_package_editor("kr_timeline_gestures_bench");
  return *editor;
}

// The view at 40 px a second, scrolled to put `output_ms` near the left.
app::TimelineScale scale_at(const app::TimelineAxis& axis, double output_ms) {
  app::TimelineScale scale{0, 40, 0};
  scale.scroll_x = app::axis_x(scale, app::axis_ms_from_output(axis, output_ms)) - 200;
  return scale;
}

// The time of one iteration is that of a whole drag: 121 frames.
// Runs 120 frames of the drag in the slot from `press_x`, 1 px a frame out
// and back at height `y` (the ruler's top at 0), then the release; undone
// outside the timing.
void drag_frames(benchmark::State& state, app::EditorState& editor, const app::TimelineScale& scale,
                 float press_x, float y = 0) {
  const app::TimelineAxis axis = app::timeline_axis(editor.session.segments);
  for (int i = 1; i <= kFrames; ++i) {
    const float dx = static_cast<float>(i <= kFrames / 2 ? i : kFrames - i + 1);
    app::update_timeline_gestures(editor.timeline, editor, scale, axis, {true, press_x - dx, y, true, false});
  }
  app::update_timeline_gestures(editor.timeline, editor, scale, axis, {true, press_x - 1, y, false, false});
  state.PauseTiming();
  state.counters["committed"] = static_cast<double>(editor.undo_history.size());
  if (!editor.undo_history.empty()) app::editor_undo(editor);
  editor.redo_history.clear();
  state.ResumeTiming();
}

void BM_ClipEdgeDrag(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  // The first recording clip from the middle on (title cards have no handles).
  const std::vector<project::Slice>& slices = editor.session.package.project.scenes.front().slices;
  std::size_t index = slices.size() / 2;
  while (index + 1 < slices.size() && slices[index].krCard) ++index;
  const engine::Segment segment = editor.session.segments[index];
  const app::TimelineAxis axis = app::timeline_axis(editor.session.segments);
  const app::TimelineScale scale = scale_at(axis, segment.output_end_ms);
  const float press_x = app::timeline_time_to_x(scale, axis, segment.output_end_ms).first;
  for (auto _ : state) {
    state.PauseTiming();
    if (!app::begin_clip_edge_drag(editor.timeline, editor, segment.slice_index, false, press_x)) {
      state.SkipWithError("the clip's drag did not start");
      break;
    }
    state.ResumeTiming();
    drag_frames(state, editor, scale, press_x);
  }
}
BENCHMARK(BM_ClipEdgeDrag)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ZoomMoveDrag(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  const project::Scene& scene = editor.session.package.project.scenes.front();
  const project::Zoom zoom = scene.zooms[scene.zooms.size() / 2];
  std::vector<double> snap_times;
  for (const engine::Segment& segment : editor.session.segments) snap_times.push_back(segment.output_start_ms);
  snap_times.push_back(editor.timeline_end_ms());
  const app::TimelineAxis axis = app::timeline_axis(editor.session.segments);
  const double mid = engine::timeline_output_time(editor.session.segments, (zoom.sourceStartMs + zoom.sourceEndMs) / 2)
                         .value_or(0.0);
  const app::TimelineScale scale = scale_at(axis, mid);
  const float press_x = app::timeline_time_to_x(scale, axis, mid).first;
  for (auto _ : state) {
    state.PauseTiming();
    editor.timeline.range_drag = app::begin_zoom_mask_drag(editor, false, zoom.id, {app::RangeDragMode::Move, false, 0},
                                                           press_x, snap_times, editor.session.sources.duration_ms);
    state.ResumeTiming();
    drag_frames(state, editor, scale, press_x);
  }
}
BENCHMARK(BM_ZoomMoveDrag)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The view scrolled to `output_ms` (see `scale_at`) and the x of that time in it.
std::pair<app::TimelineScale, float> view_at(const app::EditorState& editor, double output_ms) {
  const app::TimelineAxis axis = app::timeline_axis(editor.session.segments);
  const app::TimelineScale scale = scale_at(axis, output_ms);
  return {scale, app::timeline_time_to_x(scale, axis, output_ms).first};
}

// The middle of audio lane `lane` with the ruler's top at 0. The moves below
// drag their item onto the new lane under the last one, where it follows the
// pointer, so that every frame changes the project.
float lane_y(std::uint32_t lane) { return 128 + 48.0f * static_cast<float>(lane) + 22; }

void BM_AudioClipMoveDrag(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  const std::vector<project::AudioClip> clips =
      project::read_scene_audio_clips(editor.session.package.project.scenes.front()).value_or(std::vector<project::AudioClip>{});
  if (clips.empty()) {
    state.SkipWithError("the package has no detached audio");
    return;
  }
  const project::AudioClip clip = clips[clips.size() / 2];
  const auto [scale, press_x] = view_at(editor, (clip.outputStartMs + project::audio_clip_output_end(clip)) / 2);
  state.counters["clips"] = static_cast<double>(clips.size());
  const std::uint32_t new_lane = engine::next_free_lane(
      engine::lane_items(editor.session.package.project, editor.session.segments));
  for (auto _ : state) {
    state.PauseTiming();
    editor.timeline.audio_clip_drag = app::begin_audio_clip_drag(editor, clip.id, app::ItemDragMode::Move, press_x);
    state.ResumeTiming();
    drag_frames(state, editor, scale, press_x, lane_y(new_lane));
  }
}
BENCHMARK(BM_AudioClipMoveDrag)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_VoiceOverMoveDrag(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  const std::vector<engine::LaneItem> items =
      engine::lane_items(editor.session.package.project, editor.session.segments);
  std::vector<engine::LaneItem> takes;
  for (const engine::LaneItem& item : items) {
    if (engine::lane_item_kind(item.id) == engine::LaneItemKind::VoiceOver) takes.push_back(item);
  }
  if (takes.empty()) {
    state.SkipWithError("the package has no voice-overs");
    return;
  }
  const engine::LaneItem take = takes[takes.size() / 2];
  const double end = project::audio_clip_output_end(take);
  const double mid = (take.outputStartMs + end) / 2;
  const auto [scale, press_x] = view_at(editor, mid);
  state.counters["lane_items"] = static_cast<double>(items.size());
  for (auto _ : state) {
    state.PauseTiming();
    editor.timeline.lane_item_drag = app::begin_lane_item_drag(
        editor, {take.id, take.outputStartMs, end, 0, end - take.outputStartMs}, app::ItemDragMode::Move,
        mid - take.outputStartMs);
    state.ResumeTiming();
    drag_frames(state, editor, scale, press_x, lane_y(engine::next_free_lane(items)));
  }
}
BENCHMARK(BM_VoiceOverMoveDrag)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What a drag would pay on every frame if it built the snapshot's segments
// then rather than once at press.
void BM_SnapshotSegmentsPerFrame(benchmark::State& state) {
  const project::Project& project = hour_editor().session.package.project;
  for (auto _ : state) {
    engine::SegmentList segments = engine::timeline_segments(project.scenes.front().slices);
    app::TimelineAxis axis = app::timeline_axis(segments);
    benchmark::DoNotOptimize(axis);
  }
}
BENCHMARK(BM_SnapshotSegmentsPerFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EmptyImGuiFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({1600, 900});
  for (auto _ : state) benchmark::DoNotOptimize(imgui.frame([] {}));
}
BENCHMARK(BM_EmptyImGuiFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
