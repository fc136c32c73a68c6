// The camera bubble's preview of the newest camera frame, made on the GUI
// thread whenever a new frame arrived (up to 30 times a second).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "recording/camera_capture.hpp"

namespace {

using kr::recording::camera_frame_to_rgba;
using kr::recording::i420_frame_size;

std::vector<std::byte> gradient_frame(std::uint32_t width, std::uint32_t height) {
  std::vector<std::byte> frame(i420_frame_size(width, height));
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = std::byte(static_cast<std::uint8_t>(i * 7));
  return frame;
}

void BM_CameraPreview(benchmark::State& state) {
  const auto width = static_cast<std::uint32_t>(state.range(0));
  const auto height = static_cast<std::uint32_t>(state.range(1));
  const auto max_side = static_cast<std::uint32_t>(state.range(2));
  const auto frame = gradient_frame(width, height);
  for (auto _ : state) {
    auto preview = camera_frame_to_rgba(frame, width, height, max_side, true);
    benchmark::DoNotOptimize(preview.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CameraPreview)->Args({1280, 720, 360})->Args({640, 480, 360})->Args({1280, 720, 1280});

}  // namespace
