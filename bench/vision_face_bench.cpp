// Face detection on a 1280 × 720 camera frame: the whole `detect_face` (grey
// downscale to 320 × 180 plus the cascade) against OpenCV's cascade alone on
// the same grey picture made beforehand, with the same settings; building the
// detector; and the grey downscale by itself for common camera sizes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>
#include <vector>

#include "core/files.hpp"
#include "render/image.hpp"
#include "vision/face_detector.hpp"
#include "vision/grey_downscale.hpp"

namespace {

using namespace kr::vision;

// The portrait of the fixtures, scaled (nearest pixel) so that the face is a
// third of the frame's height, with the face a little above the centre, as a
// camera shows a speaker at a desk.
std::vector<std::uint8_t> camera_frame(std::uint32_t width, std::uint32_t height) {
  const auto bytes =
      kr::core::read_file(std::filesystem::path(KR_SOURCE_DIR) / "tests/fixtures/vision/astronaut.jpg").value();
  const kr::render::RgbaImage portrait =
      kr::render::decode_image_rgba(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
          .value();
  std::vector<std::uint8_t> frame(std::size_t{width} * height * 4, 70);
  // The face of the portrait: 106 × 108 pixels at (172, 72).
  const double scale = height / 3.0 / 108;
  const double left = width / 2.0 - (172 + 53) * scale;
  const double top = height * 0.4 - (72 + 54) * scale;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const double sx = (x - left) / scale;
      const double sy = (y - top) / scale;
      if (sx < 0 || sy < 0 || sx >= portrait.width || sy >= portrait.height) continue;
      const auto* from =
          &portrait.pixels[(static_cast<std::size_t>(sy) * portrait.width + static_cast<std::size_t>(sx)) * 4];
      std::copy_n(from, 4, &frame[(std::size_t{y} * width + x) * 4]);
    }
  return frame;
}

void BM_DetectFace(benchmark::State& state) {
  const std::vector<std::uint8_t> frame = camera_frame(1280, 720);
  FaceDetector detector = FaceDetector::create().value();
  if (!detect_face(detector, frame, 1280, 720, false)) state.SkipWithError("no face in the bench frame");
  for (auto _ : state) benchmark::DoNotOptimize(detect_face(detector, frame, 1280, 720, false));
}
BENCHMARK(BM_DetectFace)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// OpenCV alone: the cascade from the model file, the settings of
// FaceDetector, on the grey picture that detect_face makes.
void BM_CascadeAlone(benchmark::State& state) {
  const std::vector<std::uint8_t> frame = camera_frame(1280, 720);
  std::vector<std::uint8_t> grey;
  downscale_to_grey(frame, 1280, 720, false, 320, 180, grey);
  cv::CascadeClassifier cascade(KR_FACE_CASCADE_FILE);
  if (cascade.empty()) state.SkipWithError("the cascade file does not load");
  const cv::Mat image(180, 320, CV_8UC1, grey.data());
  std::vector<cv::Rect> faces;
  std::vector<int> neighbours;
  for (auto _ : state) {
    cascade.detectMultiScale(image, faces, neighbours, 1.25, 2, 0, cv::Size(32, 32));
    benchmark::DoNotOptimize(faces.data());
  }
}
BENCHMARK(BM_CascadeAlone)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// Building the detector from the model built into the program: once per
// opened edit session.
void BM_CreateDetector(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FaceDetector::create());
}
BENCHMARK(BM_CreateDetector)->Unit(benchmark::kMillisecond);

void BM_DownscaleToGrey(benchmark::State& state) {
  const auto width = static_cast<std::uint32_t>(state.range(0));
  const auto height = static_cast<std::uint32_t>(state.range(1));
  const std::vector<std::uint8_t> frame(std::size_t{width} * height * 4, 99);
  const GreySize size = grey_size_for(width, height);
  std::vector<std::uint8_t> grey;
  for (auto _ : state) {
    downscale_to_grey(frame, width, height, true, size.width, size.height, grey);
    benchmark::DoNotOptimize(grey.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 4);
}
BENCHMARK(BM_DownscaleToGrey)
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Args({1366, 768})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
