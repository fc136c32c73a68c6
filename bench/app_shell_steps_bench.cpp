// The per-frame cost of the tray and window-shape steps: a frame whose shape
// did not change (worked out and compared, nothing sent), the rectangles of
// a changed shape, and the tray's tooltip check during a recording.

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "platform/fake/tray.hpp"
#include "platform/fake/window_shape.hpp"
#include "app/frame/tray.hpp"
#include "app/frame/window_shape.hpp"

namespace {

using namespace kr::app;

App picker_with_panel() {
  App app;
  PickerState picker;
  picker.bar_rect = PointRect{0, 518, 1200, 82};
  picker.panel_rect = PointRect{300, 120, 600, 300};
  app.screen = PickerScreen{std::move(picker)};
  app.window_shape = NativeWindow{1};
  return app;
}

void BM_UnchangedShapeFrame(benchmark::State& state) {
  App app = picker_with_panel();
  WindowShapeState shape;
  shape.open = [](const NativeWindow&) -> kr::Result<std::unique_ptr<kr::platform::WindowShape>> {
    return std::unique_ptr<kr::platform::WindowShape>(std::make_unique<kr::platform::FakeWindowShape>());
  };
  shape.pixels_per_point = [] { return 1.5f; };
  shape.toolkit_areas = [] { return std::vector<PointRect>{{40, 490, 120, 24}}; };
  apply_window_shape(app, shape);
  for (auto _ : state) apply_window_shape(app, shape);
}
BENCHMARK(BM_UnchangedShapeFrame);

void BM_ShapeRectangles(benchmark::State& state) {
  const std::vector<RoundedRect> rects{{{0, 518, 1200, 82}, 10}, {{300, 120, 600, 300}, 10}};
  const auto entries = shape_entries(rects, 1.5f);
  for (auto _ : state) benchmark::DoNotOptimize(shape_rectangles(entries));
}
BENCHMARK(BM_ShapeRectangles);

void BM_TrayTooltipFrame(benchmark::State& state) {
  App app;
  app.screen = RecordingScreen{RecorderScreen{.sessions = RecordingSessions{{}, 0.0}}};
  kr::platform::FakeTrayService service;
  TrayShell shell;
  shell.service = &service;
  shell.app_icon = []() -> kr::Result<kr::platform::Screenshot> {
    return kr::platform::Screenshot{32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 255)};
  };
  create_tray(app, shell);
  double now = 0;
  for (auto _ : state) {
    update_tray_tooltip(app, shell, now += 1);
    benchmark::DoNotOptimize(poll_tray_menu(shell));
  }
}
BENCHMARK(BM_TrayTooltipFrame);

}  // namespace
