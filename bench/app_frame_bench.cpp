// The frame update's own cost, without drawing: a frame of the start picker,
// and a frame of the loading screen polling a job that has not answered.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

#include "app/shell/app.hpp"

namespace {

using namespace kr::app;

class QuietHost : public AppHost {
 public:
  void send(WindowCommand) override {}
  void close_window() override {}
  void cancel_close() override {}
  void request_repaint() override {}
  void request_repaint_after(std::chrono::milliseconds) override {}
  std::function<void()> repaint_handle() override { return [] {}; }
  double time_seconds() const override { return 1; }
  std::string clipboard_text() override { return {}; }
  void set_clipboard_text(std::string_view) override {}
};

App quiet_app() {
  App app;
  app.services.refresh_capture_sources = [](PickerState&) {};
  app.hooks.draw_picker = [](App&, Frame&, PickerState&) -> PickerAction { return picker_action::None{}; };
  app.picker_sized = true;
  app.start_new_checked = true;
  return app;
}

void BM_PickerFrame(benchmark::State& state) {
  App app = quiet_app();
  QuietHost host;
  const FrameInput input;
  for (auto _ : state) app.update(input, host);
}
BENCHMARK(BM_PickerFrame);

void BM_LoadingFrame(benchmark::State& state) {
  App app = quiet_app();
  // A job that never answers while the benchmark runs.
  auto job = kr::core::make_reply<OpenOutcome>();
  app.services.start_open_job = [&job](OpenJobStart) { return std::move(job.second); };
  QuietHost host;
  app.pending_open = "/tmp/kr-bench-missing/Screencast.mov";
  const FrameInput input;
  app.update(input, host);
  for (auto _ : state) app.update(input, host);
  benchmark::DoNotOptimize(job.first);
}
BENCHMARK(BM_LoadingFrame);

}  // namespace
