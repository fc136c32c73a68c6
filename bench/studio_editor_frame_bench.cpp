// The editor's whole frame (`editor_panel`: the frame's steps, the header,
// sidebar, timeline and canvas panels) on a project over an hour of
// recording (3600 slices and zooms) and on the one-hour package (the agent's
// project over an hour of recording, with its transcript and sound, timed
// once its waveform shows), against an empty frame of the same headless
// toolkit context, at 1280 x 720 and 1920 x 1080 points, paused and playing,
// with the vertices the frame hands to the GL back end. The editor has no compositor, so the canvas renders nothing: the
// figures are the editor's own work. Each runs five times; compare the
// medians with the empty frame and the 16.7 ms of a frame at 60 frames per
// second.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <thread>

#include "bench_quiet_host.hpp"
#include "bench_hour_package.hpp"
#include "bench_sessions.hpp"
#include "app/shell/app.hpp"
#include "app/editor/editor_state.hpp"
#include "audio/audio_player.hpp"
#include "studio/editor/editor_panel.hpp"
#include "ui/testing/headless_imgui.hpp"

namespace {

using namespace kr;

app::EditorState& hour_editor() {
  static app::EditorState editor(bench::hour_session());
  return editor;
}

// The one-hour package as the editor opens it: the agent's project over an
// hour of recording with its transcript, captions and sound.
app::EditorState& hour_package_editor() {
  static app::EditorStatePtr editor = bench::open_hour_package_editor("kr-editor-frame-bench");
  return *editor;
}

ImVec2 window_size(const benchmark::State& state) {
  const float rows = static_cast<float>(state.range(0));
  return {rows * 16 / 9, rows};
}

void BM_EditorEmptyFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui gui(window_size(state));
  for (auto _ : state) {
    gui.begin_frame();
    benchmark::DoNotOptimize(gui.end_frame());
  }
}

void BM_EditorFrame(benchmark::State& state) {
  app::EditorState& editor = state.range(2) != 0 ? hour_package_editor() : hour_editor();
  const bool playing = state.range(1) != 0;
  ui::testing::HeadlessImGui gui(window_size(state));
  app::App app;
  bench::QuietHost host;
  const app::FrameInput input;
  app::Frame frame{input, host};
  editor.playhead_ms = 0;
  // The package's sound decodes in the background; its waveform is drawn
  // from the first frame after it is ready.
  const auto waveform_wait = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (state.range(2) != 0 && !editor.timeline.waveform_cache.ready() &&
         std::chrono::steady_clock::now() < waveform_wait) {
    gui.begin_frame();
    (void)studio::editor_panel(app, frame, editor);
    (void)gui.end_frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int vertices = 0;
  for (auto _ : state) {
    if (playing && !editor.playing) {
      editor.playhead_ms = 0;
      editor.playing = true;
      editor.playback_tick_at.reset();
    }
    gui.begin_frame();
    benchmark::DoNotOptimize(studio::editor_panel(app, frame, editor));
    const ImDrawData* drawn = gui.end_frame();
    vertices = drawn ? drawn->TotalVtxCount : 0;
  }
  // What the window's GL back end then draws: on a software GPU its cost
  // grows with these.
  state.counters["vertices"] = vertices;
  editor.playing = false;
}

// The one-hour package opened afresh (its sound not decoded yet, no
// waveform cached; arg 0), or opened again once the first opening's decode
// kept its waveform in the package (arg 1), drawn frame after frame at 1080
// rows until its sound is decoded and its waveform shows: the longest frame
// of that stretch (the goal: under 100 ms, none of it growing with the
// recording's length) and how long until the waveform showed.
app::EditorStatePtr reopened_hour_package() {
  static const std::filesystem::path package = [] {
    app::EditorStatePtr first = bench::open_hour_package_editor("kr-editor-frame-reopening-bench");
    while (audio::audio_decodes_pending(first->audio)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return first->session.package.path;
  }();
  auto session = session::open_package(package, bench::bench_gpu());
  if (!session) std::abort();
  return app::testing::open_quiet_editor(std::move(*session));
}

void BM_FramesWhileOpening(benchmark::State& state) {
  for (auto _ : state) {
    app::EditorStatePtr editor = state.range(0) != 0 ? reopened_hour_package()
                                                     : bench::open_hour_package_editor("kr-editor-frame-opening-bench");
    ui::testing::HeadlessImGui gui({1920, 1080});
    app::App app;
    bench::QuietHost host;
    const app::FrameInput input;
    app::Frame frame{input, host};
    const auto opened = std::chrono::steady_clock::now();
    const auto limit = opened + std::chrono::minutes(2);
    std::chrono::steady_clock::duration longest{};
    std::chrono::steady_clock::duration until_waveform{};
    int frames = 0;
    while (std::chrono::steady_clock::now() < limit) {
      const auto start = std::chrono::steady_clock::now();
      gui.begin_frame();
      (void)studio::editor_panel(app, frame, *editor);
      (void)gui.end_frame();
      const auto end = std::chrono::steady_clock::now();
      longest = std::max(longest, end - start);
      ++frames;
      if (editor->timeline.waveform_cache.ready() && until_waveform == std::chrono::steady_clock::duration{})
        until_waveform = end - opened;
      if (until_waveform != std::chrono::steady_clock::duration{} && !audio::audio_decodes_pending(editor->audio))
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    state.counters["longest_frame_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    state.counters["waveform_after_ms"] = std::chrono::duration<double, std::milli>(until_waveform).count();
    state.counters["frames"] = frames;
  }
}
BENCHMARK(BM_FramesWhileOpening)->ArgName("again")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

#define KR_EDITOR_BENCH(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
KR_EDITOR_BENCH(BM_EditorEmptyFrame)->ArgName("rows")->Arg(720)->Arg(1080);
KR_EDITOR_BENCH(BM_EditorFrame)
    ->ArgNames({"rows", "playing", "package"})
    ->Args({720, 0, 0})
    ->Args({1080, 0, 0})
    ->Args({720, 1, 0})
    ->Args({1080, 1, 0})
    ->Args({1080, 0, 1})
    ->Args({1080, 1, 1});

}  // namespace
