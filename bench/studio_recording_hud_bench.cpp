// A frame of the recording controls while recording (microphone meter,
// three chapter marks) against an empty frame of the same toolkit context,
// and the same frame when a new 640 x 480 camera picture is turned into the
// bubble's preview in it (30 of 60 frames at a camera's 30 fps): converted,
// put into the bubble's texture on the headless GPU and painted (every frame
// paints the bubble). Each runs five times; compare the medians.

#include <epoxy/gl.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "recording/camera_capture.hpp"
#include "render/gpu.hpp"
#include "studio/recorder/camera_bubble.hpp"
#include "studio/recorder/recording_hud.hpp"
#include "app/testing/fake_recorder.hpp"
#include "ui/testing/headless_imgui.hpp"
#include "bench_quiet_host.hpp"

namespace {

using kr::bench::QuietHost;
using kr::ui::testing::HeadlessImGui;

void BM_EmptyFrame(benchmark::State& state) {
  HeadlessImGui gui({520, 110});
  for (auto _ : state) benchmark::DoNotOptimize(gui.frame([] {})->TotalVtxCount);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void hud_frames(benchmark::State& state, bool camera_picture) {
  HeadlessImGui gui({520, 110});
  kr::app::App app;
  QuietHost host;
  const kr::app::FrameInput input;
  kr::app::testing::FakeRecorder recorder;
  recorder.markers = {1000, 2000, 3000};
  recorder.level = 0.3f;
  const kr::app::RecorderOps ops = recorder.ops();
  kr::app::RecorderScreen screen;
  screen.request.microphone = "default";
  kr::app::HudClock clock;
  screen.phase = kr::app::hud_phase::Countdown{0, clock.now};
  const std::vector<std::byte> frame_bytes(640 * 480 * 3 / 2, std::byte{90});
  std::uint64_t n = 0;
  auto gpu = kr::render::gpu_init();
  if (!gpu || !gpu->make_current()) {
    state.SkipWithError("no GPU");
    return;
  }
  std::optional<kr::studio::BubbleTexture> texture_slot(std::in_place);
  kr::studio::BubbleTexture& texture = *texture_slot;
  for (auto _ : state) {
    gui.begin_frame();
    kr::app::Frame frame{input, host};
    clock.input_seconds += 1.0 / 60;
    recorder.now_ms += 1000.0 / 60;
    if (camera_picture) {
      if (++n % 2 == 0) texture.show(kr::recording::camera_frame_to_rgba(frame_bytes, 640, 480, 360, true));
      kr::studio::paint_camera_bubble(ImGui::GetBackgroundDrawList(), {0, 0, 180, 180}, &texture, false);
    }
    benchmark::DoNotOptimize(kr::studio::recording_hud(app, frame, screen, ops, clock));
    benchmark::DoNotOptimize(gui.end_frame()->TotalVtxCount);
  }
  // The upload ends when the GPU has the picture.
  glFinish();
  texture_slot.reset();
  gpu->release_current();
}

void BM_HudRecordingFrame(benchmark::State& state) { hud_frames(state, false); }
BENCHMARK(BM_HudRecordingFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_HudRecordingFrameWithCameraPictures(benchmark::State& state) { hud_frames(state, true); }
BENCHMARK(BM_HudRecordingFrameWithCameraPictures)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
