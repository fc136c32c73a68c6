// The edit session's work after every edit and per frame, on a long
// project: one hour of recording with a pointer event every 16 ms (225,000
// points), 400 slices and 300 zooms that follow the pointer. The refresh
// runs after every edit in the editor (segments, output layout, motion
// state with one follow path per zoom, captions, shortcut labels, tracks);
// the frame source time and the area size run for every preview frame.
// The motion state alone is made without the session's cache of follow
// paths: what the first refresh of an opened package costs.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_projects.hpp"
#include "project/config/config.hpp"
#include "session/edit_session.hpp"
#include "session/motion_state.hpp"
#include "session/output_layout.hpp"
#include "session/session_queries.hpp"

namespace {

using namespace kr;

using bench::hour_of_input;
using bench::kHourMs;

session::EditSession long_session() {
  session::EditSession session;
  session.package.path = "/nonexistent/Bench.kestrova";
  project::Project& project = session.package.project;
  project.config = project::default_config();
  project::Scene scene;
  for (int i = 0; i < 400; ++i) {
    project::Slice slice;
    slice.id = "s" + std::to_string(i);
    slice.sourceStartMs = i * 9000.0;
    slice.sourceEndMs = i * 9000.0 + 8000;
    slice.timeScale = i % 5 == 0 ? 0.5 : 1;
    scene.slices.push_back(slice);
  }
  for (int i = 0; i < 300; ++i) {
    project::Zoom zoom;
    zoom.id = "z" + std::to_string(i);
    zoom.type = i % 4 == 0 ? "manual" : "follow-click-groups";
    zoom.zoom = 2;
    zoom.sourceStartMs = kHourMs - i * 12000.0;  // out of order: the sort has work
    zoom.sourceEndMs = zoom.sourceStartMs + 4000;
    scene.zooms.push_back(zoom);
  }
  project.scenes.push_back(std::move(scene));
  session.sources.fps = 60;
  session.sources.video_width = 1920;
  session.sources.video_height = 1080;
  session.sources.capture_rect = {0, 0, 1920, 1080};
  session.input_timeline = hour_of_input();
  session.recorded_areas = {{0, 0, 1, 1, 0}, {0, 0, 0.75, 1, kHourMs / 2}};
  return session;
}

void BM_SessionRefresh(benchmark::State& state) {
  session::EditSession session = long_session();
  for (auto _ : state) {
    auto refreshed = session::session_refresh(session);
    if (!refreshed) state.SkipWithError(refreshed.error().chain().c_str());
    benchmark::DoNotOptimize(session.revision);
  }
}
BENCHMARK(BM_SessionRefresh)->Unit(benchmark::kMillisecond);

// An edit that moves one zoom: one follow path is made again.
void BM_SessionRefreshAfterZoomEdit(benchmark::State& state) {
  session::EditSession session = long_session();
  if (!session::session_refresh(session)) state.SkipWithError("refresh failed");
  project::Zoom& moved = session.package.project.scenes.front().zooms[1];
  for (auto _ : state) {
    moved.sourceEndMs += 1;
    auto refreshed = session::session_refresh(session);
    if (!refreshed) state.SkipWithError(refreshed.error().chain().c_str());
  }
}
BENCHMARK(BM_SessionRefreshAfterZoomEdit)->Unit(benchmark::kMillisecond);

void BM_MotionState(benchmark::State& state) {
  const session::EditSession session = long_session();
  const session::OutputLayout layout =
      session::session_output_size(session.package.project.config, 1920, 1080, session.recorded_areas);
  for (auto _ : state)
    benchmark::DoNotOptimize(session::build_motion_state(session.package, 1920, 1080, session.input_timeline, layout));
}
BENCHMARK(BM_MotionState)->Unit(benchmark::kMillisecond);

void BM_OutputLayout(benchmark::State& state) {
  const session::EditSession session = long_session();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        session::session_output_size(session.package.project.config, 1920, 1080, session.recorded_areas));
}
BENCHMARK(BM_OutputLayout);

void BM_FrameQueries(benchmark::State& state) {
  session::EditSession session = long_session();
  if (!session::session_refresh(session)) state.SkipWithError("refresh failed");
  const double length = session.segments.output_length_ms();
  double t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(session::frame_source_time(session, t));
    benchmark::DoNotOptimize(session::session_area_size_at(session, t, 1080));
    benchmark::DoNotOptimize(session::session_picture_size_at(session, t));
    t += 16.667;
    if (t > length) t = 0;
  }
}
BENCHMARK(BM_FrameQueries);

}  // namespace
