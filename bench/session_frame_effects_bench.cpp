// The per-frame builders of the effects over the screen: eight blur masks
// with their surrounding colour sampled from a 4K frame, the cursor's
// visibility and type over a long input timeline, the click rings, and the
// camera box with its springs.
#include <benchmark/benchmark.h>

#include <memory>

#include "project/config/config.hpp"
#include "session/camera_layer.hpp"
#include "session/cursor_layers.hpp"
#include "session/mask_layers.hpp"

namespace {

using namespace kr;

media::Frame frame_4k() {
  const std::uint32_t w = 3840, h = 2160;
  std::shared_ptr<std::uint8_t[]> pixels(new std::uint8_t[std::size_t{w} * h * 4]);
  for (std::size_t i = 0; i < std::size_t{w} * h * 4; ++i) pixels[i] = static_cast<std::uint8_t>(i * 31);
  return media::Frame{.data = std::move(pixels), .time_ms = 0, .width = w, .height = h};
}

void BM_BlurMasks(benchmark::State& state) {
  const media::Frame frame = frame_4k();
  session::MaskScreen screen;
  screen.rect = {100, 50, 1700, 956};
  screen.uv = {0, 0, 1, 1};
  screen.frame = &frame;
  screen.recording_width = 3840;
  screen.recording_height = 2160;
  project::Mask mask;
  mask.type = "sensitive-data";
  mask.sourceEndMs = 1e9;
  for (int i = 0; i < 8; ++i) mask.bounds.push_back({100.0 + 400 * i, 200.0 + 200 * i, 300, 80});
  const std::vector<project::Mask> masks = {mask};
  for (auto _ : state) benchmark::DoNotOptimize(session::mask_layers(masks, 1000, screen));
}
BENCHMARK(BM_BlurMasks);

engine::InputTimeline long_timeline() {
  engine::InputTimeline timeline;
  timeline.cursor_types = {"arrow", "iBeam"};
  for (int i = 0; i < 360000; ++i)  // an hour at 100 points a second
    timeline.mouse_points.push_back({double(i % 1000), double(i % 700), std::uint64_t(i % 2), i * 10.0});
  for (int i = 0; i < 20000; ++i) {
    timeline.clicks.push_back({i * 180.0, 10, 10, true, false});
    timeline.clicks.push_back({i * 180.0 + 60, 10, 10, false, false});
    timeline.key_down_times.push_back(i * 180.0 + 90);
  }
  return timeline;
}

void BM_CursorVisibilityAndType(benchmark::State& state) {
  const engine::InputTimeline timeline = long_timeline();
  project::CursorConfig cursor = project::default_cursor_config();
  cursor.hideNotMovingAfterMs = 2000;
  double t = 0;
  for (auto _ : state) {
    t = t > 3.5e6 ? 0 : t + 16.7;
    benchmark::DoNotOptimize(session::cursor_hidden(cursor, timeline, t, {}));
    benchmark::DoNotOptimize(session::cursor_type_at(cursor, timeline, t));
  }
}
BENCHMARK(BM_CursorVisibilityAndType);

void BM_ClickRings(benchmark::State& state) {
  engine::InputTimeline timeline = long_timeline();
  project::CursorConfig cursor = project::default_cursor_config();
  cursor.clickEffect = project::ClickEffect{project::ClickEffect::Ripple{}};
  const session::InputMapping mapping{{1000, 700}, {0, 0, 1, 1}, {0, 0, 1920, 1080}};
  double t = 0;
  for (auto _ : state) {
    t = t > 3.5e6 ? 0 : t + 16.7;
    benchmark::DoNotOptimize(session::click_layers(cursor, timeline, t, mapping, 1.08, 1));
  }
}
BENCHMARK(BM_ClickRings);

void BM_CameraBox(benchmark::State& state) {
  session::CameraPlacement placement;
  placement.kind = session::CameraPlacementKind::Floating;
  placement.size_ratio = 0.3;
  placement.padding_ratio = 0.5;
  placement.aspect_ratio = 1;
  placement.zoomed_scale = 1.5;
  placement.position01 = {1, 1};
  placement.screen_placement.area = {88, 50, 1600, 900};
  placement.screen_placement.screen = placement.screen_placement.area;
  session::CameraSprings springs = session::new_camera_springs({170, 26, 1, std::nullopt, std::nullopt});
  bool primed = false;
  bool zoomed = false;
  for (auto _ : state) {
    zoomed = !zoomed;
    const auto target = session::camera_target_rect(placement, {0, 0, 2400, 1350}, zoomed);
    benchmark::DoNotOptimize(session::camera_spring_rect(springs, primed, *target, 16.7, false));
  }
}
BENCHMARK(BM_CameraBox);

}  // namespace
