#include "vision/face_detector.hpp"

#include <cmath>
#include <utility>

#include "vision/grey_downscale.hpp"

namespace kr::vision {

namespace {

// Frames are searched at most this wide.
constexpr double kGreyWidth = 320;

}  // namespace

FaceDetector::FaceDetector(FaceBoxFinder finder) : finder_(std::move(finder)) {}

GreySize grey_size_for(std::uint32_t width, std::uint32_t height) {
  const double scale = std::min(kGreyWidth / width, 1.0);
  const auto side = [scale](std::uint32_t size) {
    return static_cast<std::uint32_t>(std::max(std::round(size * scale), 1.0));
  };
  return {side(width), side(height)};
}

std::optional<FaceBox> largest_box(std::span<const FaceBox> boxes) {
  std::optional<FaceBox> best;
  double best_area = 0;
  for (const FaceBox& box : boxes) {
    const double area = static_cast<double>(box.width) * static_cast<double>(box.height);
    if (!best || area > best_area || (area == best_area && box.score >= best->score)) {
      best = box;
      best_area = area;
    }
  }
  return best;
}

std::optional<Face> detect_face(FaceDetector& detector, std::span<const std::uint8_t> pixels, std::uint32_t width,
                                std::uint32_t height, bool bgra) {
  if (width == 0 || height == 0 || pixels.size() / 4 / width < height) return std::nullopt;
  const GreySize grey = grey_size_for(width, height);
  std::vector<std::uint8_t>& buffer = detector.grey_buffer();
  downscale_to_grey(pixels, width, height, bgra, grey.width, grey.height, buffer);
  const std::vector<FaceBox> boxes = detector.find_boxes(GreyImage{buffer, grey.width, grey.height});
  const std::optional<FaceBox> box = largest_box(boxes);
  if (!box) return std::nullopt;
  const double w = grey.width;
  const double h = grey.height;
  return Face{box->x / w, box->y / h, box->width / w, box->height / h, box->score};
}

}  // namespace kr::vision
