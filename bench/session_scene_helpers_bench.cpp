// The per-frame camera layout (the layout in effect with its overrides read
// back, then the placement), the title words of a long title, and drawing a
// cursor set's images, which scene assembly does once per set and type.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/json/json_reader.hpp"
#include "project/config/layout.hpp"
#include "project/document/items.hpp"
#include "session/camera_layout.hpp"
#include "session/cursor_sets.hpp"
#include "session/title_words.hpp"

namespace {

using namespace kr;

// 200 layout ranges of 5 s each, every one overriding two sections.
std::vector<project::Layout> layout_ranges() {
  std::vector<project::Layout> layouts;
  for (int i = 0; i < 200; ++i) {
    const std::string text =
        R"({"id": "L)" + std::to_string(i) + R"(", "type": "split-screen", "sourceStartMs": )" +
        std::to_string(i * 5000) + R"(, "sourceEndMs": )" + std::to_string(i * 5000 + 5000) +
        R"(, "splitScreen": {"splitScreenRatio01": 0.6, "splitFlip": true},
            "cameraOverlay": {"overlayCameraSizeRatio01": 0.3}})";
    auto layout = project::deserialize_layout(*core::parse_json(text));
    layouts.push_back(std::move(*layout));
  }
  return layouts;
}

void BM_CameraLayoutPerFrame(benchmark::State& state) {
  const auto base = project::default_layout_config();
  const auto layouts = layout_ranges();
  const session::ScreenLayout screen{
      {0, 0, 1920, 1080}, {40, 40, 1840, 1000}, {40, 40, 1777.8, 1000}, 16.0 / 9};
  double t = 0;
  for (auto _ : state) {
    const auto layout = session::camera_layout_params(base, layouts, t);
    benchmark::DoNotOptimize(session::camera_layout_placement(layout, screen, 16.0 / 9));
    t += 16.667;
    if (t >= 1e6) t = 0;
  }
}
BENCHMARK(BM_CameraLayoutPerFrame);

void BM_CameraLayoutDefault(benchmark::State& state) {
  const auto base = project::default_layout_config();
  const std::vector<project::Layout> layouts;
  const session::ScreenLayout screen{
      {0, 0, 1920, 1080}, {40, 40, 1840, 1000}, {40, 40, 1777.8, 1000}, 16.0 / 9};
  for (auto _ : state) {
    const auto layout = session::camera_layout_params(base, layouts, 1000);
    benchmark::DoNotOptimize(session::camera_layout_placement(layout, screen, 16.0 / 9));
  }
}
BENCHMARK(BM_CameraLayoutDefault);

void BM_TitleWords(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += i % 7 == 3 ? "*accented words* " : "plain ";
  text += "\nsecond line";
  for (auto _ : state) benchmark::DoNotOptimize(session::split_accent_words(text));
}
BENCHMARK(BM_TitleWords);

void BM_CursorImage(benchmark::State& state, const char* set, const char* type) {
  for (auto _ : state) benchmark::DoNotOptimize(session::cursor_set_catalog(set, type));
}
BENCHMARK_CAPTURE(BM_CursorImage, dot, "dot", "arrow");
BENCHMARK_CAPTURE(BM_CursorImage, macos_arrow, "macos", "arrow");
BENCHMARK_CAPTURE(BM_CursorImage, macos_pointing_hand, "macos", "pointingHand");
BENCHMARK_CAPTURE(BM_CursorImage, light_closed_hand, "light", "closedHand");
BENCHMARK_CAPTURE(BM_CursorImage, pixel_arrow, "pixel", "arrow");

}  // namespace
