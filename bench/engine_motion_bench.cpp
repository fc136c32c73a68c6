// The motion computations on a long recording: one hour of input with a
// pointer event every 16 ms (225,000 moves), a click every 2 s, typing
// bursts and a window that moves every 3 s. Building the input timeline runs
// once per opened package; the follow path once per zoom; the smoothed
// cursor and view once per rendered frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/cursor_motion.hpp"
#include "engine/input_timeline.hpp"
#include "engine/springs.hpp"
#include "engine/zoom_viewport.hpp"

namespace {

using kr::project::BoundsMove;
using kr::project::InputEvent;
using kr::project::Rect;
using kr::project::SharedText;

constexpr double kHourMs = 3600 * 1000;

struct Recording {
  std::vector<InputEvent> moves;
  std::vector<InputEvent> clicks;
  std::vector<InputEvent> keys;
  std::vector<BoundsMove> bounds_moves;
};

InputEvent event(const SharedText& type, double time, double x, double y, const char* cursor) {
  InputEvent e;
  e.type = type;
  e.processTimeMs = time;
  e.x = x;
  e.y = y;
  e.cursorId = kr::project::OptionalText(cursor);
  return e;
}

const Recording& recording() {
  static const Recording r = [] {
    Recording r;
    const SharedText moved("mouseMoved");
    const SharedText down("mouseDown");
    const SharedText up("mouseUp");
    const SharedText key_down("keyDown");
    const SharedText key_up("keyUp");
    const char* cursors[] = {"arrow", "IBeam", "pointingHand"};
    for (double t = 0; t < kHourMs; t += 16) {
      const double x = 960 + 800 * std::sin(t / 3000);
      const double y = 540 + 400 * std::cos(t / 4100);
      r.moves.push_back(event(moved, t, x, y, cursors[static_cast<int>(t / 5000) % 3]));
    }
    for (double t = 500; t < kHourMs; t += 2000) {
      r.clicks.push_back(event(down, t, 500, 500, "arrow"));
      r.clicks.push_back(event(up, t + 90, 500, 500, "arrow"));
    }
    for (double t = 1000; t < kHourMs; t += 20000) {
      for (int i = 0; i < 20; ++i) {
        InputEvent key = event(i % 2 ? key_up : key_down, t + 150.0 * i, 0, 0, "arrow");
        key.x = std::nullopt;
        key.y = std::nullopt;
        key.caretX = 300 + 7.0 * i;
        key.caretY = 200;
        key.character = kr::project::OptionalText("a");
        key.activeModifiers = kr::project::TextList{"shift"};
        r.keys.push_back(key);
      }
    }
    for (double t = 0; t < kHourMs; t += 3000) {
      r.bounds_moves.push_back({t, std::fmod(t / 100, 200), std::fmod(t / 300, 100)});
    }
    return r;
  }();
  return r;
}

const Rect kBounds{0, 0, 1920, 1080};

kr::engine::InputTimeline timeline_of(const Recording& r) {
  return kr::engine::build_input_timeline(r.moves, r.clicks, r.keys, kBounds, r.bounds_moves, 0, 500);
}

void BM_BuildInputTimeline(benchmark::State& state) {
  const Recording& r = recording();
  for (auto _ : state) benchmark::DoNotOptimize(timeline_of(r));
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(r.moves.size() + r.clicks.size() + r.keys.size()));
}
BENCHMARK(BM_BuildInputTimeline)->Unit(benchmark::kMillisecond);

// A 10 s zoom in the middle of the hour.
void BM_ZoomFollowPath(benchmark::State& state) {
  const kr::engine::InputTimeline timeline = timeline_of(recording());
  for (auto _ : state) {
    benchmark::DoNotOptimize(kr::engine::zoom_follow_path(timeline, 1800000, 1810000, kBounds,
                                                          kr::project::Point{0.5, 0.5}));
  }
}
BENCHMARK(BM_ZoomFollowPath)->Unit(benchmark::kMicrosecond);

// One rendered frame at 60 frames per second: the cursor and the view.
void BM_CursorAndViewPerFrame(benchmark::State& state) {
  const kr::engine::InputTimeline timeline = timeline_of(recording());
  kr::engine::CursorMotion motion =
      kr::engine::new_cursor_motion(kr::project::Spring{170, 26, 1, false, 0.002});
  kr::engine::ZoomPlan plan;
  plan.frame_area = Rect{0, 0, 1920, 1080};
  plan.screen_width = 1920;
  plan.screen_height = 1080;
  plan.x = plan.y = plan.width = plan.height =
      kr::engine::spring_state(kr::project::Spring{170, 26, 1, std::nullopt, std::nullopt});
  for (double t = 0; t < kHourMs; t += 20000) {
    kr::project::Zoom zoom;
    zoom.type = "follow-click-groups";
    zoom.zoom = 2;
    zoom.sourceStartMs = t;
    zoom.sourceEndMs = t + 5000;
    plan.entries.push_back(
        {zoom, kr::engine::zoom_follow_path(timeline, t, t + 5000, kBounds, {0.5, 0.5})});
  }
  const double dt = 1000.0 / 60;
  double t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        kr::engine::cursor_state_at(motion, timeline, t, dt, 0.5, 0, true));
    benchmark::DoNotOptimize(kr::engine::zoom_viewport_smoothed(plan, t, {0.5, 0.5}, dt));
    t += dt;
    if (t >= kHourMs) t = 0;
  }
}
BENCHMARK(BM_CursorAndViewPerFrame);

void BM_SpringStepOneFrame(benchmark::State& state) {
  kr::engine::SpringState spring =
      kr::engine::spring_state(kr::project::Spring{170, 26, 1, false, 0.0001});
  double target = 0;
  for (auto _ : state) {
    target = target > 500 ? 0 : target + 37;
    benchmark::DoNotOptimize(kr::engine::spring_step(spring, target, 1000.0 / 60));
  }
}
BENCHMARK(BM_SpringStepOneFrame);

}  // namespace
