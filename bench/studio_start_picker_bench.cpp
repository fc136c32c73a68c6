// A frame of the start picker with its recent-projects panel open over six
// projects and a live microphone meter, against an empty frame of the same
// toolkit context. Each runs five times; compare the medians.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/shell/app.hpp"
#include "studio/picker/start_picker.hpp"
#include "ui/testing/headless_imgui.hpp"
#include "bench_quiet_host.hpp"

namespace {

namespace fs = std::filesystem;

using kr::bench::QuietHost;

// Six project folders for the benchmark's lifetime.
class Projects {
 public:
  Projects() : folder_(fs::temp_directory_path() / ("kr-start-picker-bench-" + std::to_string(::getpid()))) {
    for (int i = 0; i < 6; ++i) {
      paths.push_back(folder_ / ("Demo " + std::to_string(i) + ".kestrova"));
      fs::create_directories(paths.back());
    }
  }
  ~Projects() {
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  std::vector<fs::path> paths;

 private:
  fs::path folder_;
};

using kr::ui::testing::HeadlessImGui;

void BM_EmptyFrame(benchmark::State& state) {
  HeadlessImGui gui({1200, 600});
  for (auto _ : state) benchmark::DoNotOptimize(gui.frame([] {})->TotalVtxCount);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PickerFrameSixCardsAndMeter(benchmark::State& state) {
  Projects projects;
  HeadlessImGui gui({1200, 600});
  kr::app::App app;
  app.prefs.recent = projects.paths;
  QuietHost host;
  const kr::app::FrameInput input;
  kr::app::Frame frame{input, host};
  kr::app::PickerState picker;
  picker.panel_open = true;
  picker.sources.microphones = {{"default", "Default"}, {"desk", "Desk microphone"}};
  picker.choices.microphone = "desk";
  auto level = std::make_shared<kr::audio::InputLevel>();
  level->store(0.5f);
  kr::studio::PickerEnvironment environment;
  environment.open_meter = [&](std::string_view id) -> std::optional<kr::audio::LevelMeter> {
    return kr::audio::LevelMeter{nullptr, std::string(id), level};
  };
  environment.preview_in_progress = [](const fs::path&) { return false; };
  for (auto _ : state) {
    ImDrawData* drawn = gui.frame([&] {
      environment.now = kr::studio::PickerClock::now();
      benchmark::DoNotOptimize(kr::studio::start_picker(app, frame, picker, environment));
    });
    benchmark::DoNotOptimize(drawn->TotalVtxCount);
  }
}
BENCHMARK(BM_PickerFrameSixCardsAndMeter)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
