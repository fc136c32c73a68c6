// The voice-over recorder bar's frame while a take records (the dot, the
// clock, 14 bars from a full history, the status line and Stop) against an
// empty Dear ImGui frame in the same run; and finishing a 10-minute take
// (stopped, judged, written as a WAV file) against writing the same samples
// with `save_wav_file` alone. Medians of five repetitions; goals: at most
// 0.5 ms more than the empty frame, at most 1.2 times the plain write.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "audio/take_file.hpp"
#include "audio/wav_writer.hpp"
#include "bench_editor.hpp"
#include "fixtures/agent/one_hour_project.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/editor/voice_over_recorder.hpp"
#include "ui/testing/headless_imgui.hpp"

namespace {

using namespace kr;
namespace fs = std::filesystem;

constexpr std::size_t kTenMinutes = 48000 * 600;

audio::MicrophoneTake bench_take(std::size_t samples) {
  audio::MicrophoneTake take;
  take.device_name = "Bench Microphone";
  take.started_at = std::chrono::steady_clock::now();
  take.capture = std::make_shared<audio::TakeCaptureCell>();
  take.capture->capture = audio::new_take_capture(48000);
  take.capture->capture.samples.assign(samples, 0.25f);
  take.capture->capture.voiced_windows = 10;
  take.level = std::make_shared<audio::InputLevel>();
  take.level->store(0.2f);
  take.sample_rate = 48000;
  return take;
}

void frame_of(ui::testing::HeadlessImGui& gui, const std::function<void()>& body) {
  gui.begin_frame();
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize({1000, 700});
  ImGui::Begin("canvas", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  body();
  ImGui::End();
  benchmark::DoNotOptimize(gui.end_frame()->TotalVtxCount);
}

void BM_EmptyFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui gui({1000, 700});
  for (auto _ : state) frame_of(gui, [] {});
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RecorderFrameWhileRecording(benchmark::State& state) {
  ui::testing::HeadlessImGui gui({1000, 700});
  app::EditorState editor(bench::memory_session(test::one_hour_project()));
  app::editor_after_edit(editor);
  editor.voice_over_window.place_read = true;  // no setting file in the way
  editor.voice_over_take = bench_take(48000);
  editor.meter_history.assign(app::kMeterHistoryLength, 0.5f);
  const app::PointRect area{0, 38, 1000, 662};
  for (auto _ : state) frame_of(gui, [&] { studio::voice_over_recorder_overlay(editor, area); });
}
BENCHMARK(BM_RecorderFrameWhileRecording)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FinishTenMinuteTake(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "kr-voice-over-bench";
  for (auto _ : state) {
    state.PauseTiming();
    audio::MicrophoneTake take = bench_take(kTenMinutes);
    state.ResumeTiming();
    auto finished = audio::voice_over_take_file_name(std::move(take), audio::take_folder_with_parents(folder));
    if (!finished) state.SkipWithError(finished.error().text().c_str());
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_FinishTenMinuteTake)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(3);

void BM_SaveWavFileAlone(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "kr-voice-over-bench-plain";
  fs::create_directories(folder);
  const std::vector<float> samples(kTenMinutes, 0.25f);
  for (auto _ : state) {
    auto saved = audio::save_wav_file(folder / "take.wav", 48000, samples);
    if (!saved) state.SkipWithError(saved.error().text().c_str());
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_SaveWavFileAlone)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(3);

}  // namespace
