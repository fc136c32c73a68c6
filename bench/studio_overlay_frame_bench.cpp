// A frame of the area overlay (a drag in progress) and of the window overlay
// (a window highlighted with its preset bar and an error line) over a
// 1920 x 1080 still picture, against an empty frame of the same toolkit
// context. Each runs five times; compare the medians.

#include <cstdint>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/overlays/capture_overlays.hpp"
#include "app/overlays/window_overlay.hpp"
#include "studio/area_select/area_selection_overlay.hpp"
#include "studio/window_select/window_selection_overlay.hpp"
#include "ui/testing/headless_imgui.hpp"

namespace {

using kr::ui::testing::HeadlessImGui;

const ImVec2 kDisplay{1920, 1080};

// The still picture as the overlay windows paint it beneath their marks.
ImDrawList* over_backdrop() {
  ImDrawList* draw = ImGui::GetBackgroundDrawList();
  draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(1)), {0, 0}, kDisplay);
  return draw;
}

void BM_EmptyFrame(benchmark::State& state) {
  HeadlessImGui gui(kDisplay);
  for (auto _ : state) benchmark::DoNotOptimize(gui.frame([] {})->TotalVtxCount);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AreaOverlayFrameWhileDragging(benchmark::State& state) {
  HeadlessImGui gui(kDisplay);
  kr::app::AreaSelect overlay;
  overlay.display = {{0, 0, kDisplay.x, kDisplay.y}, 1, {}};
  overlay.drag.start = kr::app::PointPos{100, 100};
  kr::studio::ExtraWindowInput input;
  input.pointer = {900, 700};
  input.pointer_inside = true;
  input.button_down = true;
  for (auto _ : state) {
    ImDrawData* drawn = gui.frame([&] {
      benchmark::DoNotOptimize(kr::studio::area_selection_overlay(over_backdrop(), kDisplay, {0, 0}, input, overlay));
    });
    benchmark::DoNotOptimize(drawn->TotalVtxCount);
  }
}
BENCHMARK(BM_AreaOverlayFrameWhileDragging)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WindowOverlayFrameWithPresetBar(benchmark::State& state) {
  HeadlessImGui gui(kDisplay);
  kr::app::WindowSelect overlay;
  overlay.display = {{0, 0, kDisplay.x, kDisplay.y}, 1, {}};
  std::vector<kr::app::WindowChoice> windows;
  // A desktop of twenty windows; the pointer is over the last one listed.
  for (int i = 0; i < 20; ++i)
    windows.push_back({"app " + std::to_string(i), "document " + std::to_string(i),
                       {40.0 * i + 900, 30.0 * i + 500, 300, 200}, static_cast<std::uint32_t>(i + 1), 100, true});
  windows.push_back({"editor", "notes.txt", {200, 150, 1200, 700}, 99, 100, true});
  overlay.selection = kr::app::new_window_selection(overlay.display.rect, std::move(windows));
  overlay.selection.error = kr::app::kResizeFailed;
  kr::studio::ExtraWindowInput input;
  input.pointer = {300, 200};
  input.pointer_inside = true;
  for (auto _ : state) {
    ImDrawData* drawn = gui.frame([&] {
      benchmark::DoNotOptimize(kr::studio::window_selection_overlay(over_backdrop(), kDisplay, {0, 0}, input, overlay));
    });
    benchmark::DoNotOptimize(drawn->TotalVtxCount);
  }
}
BENCHMARK(BM_WindowOverlayFrameWithPresetBar)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
