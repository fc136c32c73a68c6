#pragma once
// Finding the speaker's face in a camera frame: the frame is reduced to a grey
// picture at most 320 pixels wide, a frontal face detector scans it, and the
// largest face comes back in fractions of the frame.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace kr::vision {

// One face in fractions of the frame, from its top-left corner. The box is
// not clamped: it lies partly outside 0 to 1 when it reaches over the edge.
struct Face {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double score = 0;  // the detector's confidence
  friend bool operator==(const Face&, const Face&) = default;
};

// One box as the detector reports it, in pixels of the grey picture.
struct FaceBox {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double score = 0;
};

// A grey picture of one byte a pixel, rows of exactly `width` bytes.
struct GreyImage {
  std::span<const std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Anything that finds face boxes in a grey picture.
using FaceBoxFinder = std::function<std::vector<FaceBox>(const GreyImage&)>;

// The frontal face detector with the grey buffer it reuses from frame to
// frame. Not copyable (the detector keeps scratch state of its own); use it
// from one thread at a time.
class FaceDetector {
 public:
  // The detector the program uses: OpenCV's frontal-face Haar cascade
  // (`haarcascade_frontalface_alt2` of opencv-data), read from the model
  // built into the program (no file is opened). Faces of at least 32 pixels
  // of the grey picture are searched over a pyramid of scale 0.8; a box
  // stands when more than two neighbouring windows agree on it, and its
  // score is how many did. Faces below about 40 pixels (under an eighth of
  // the camera frame's width) are often missed. A scan returns when it is
  // done; OpenCV spreads it over its worker threads meanwhile.
  static Result<FaceDetector> create();
  // The same detector built from cascade XML in memory; an error when it is
  // not a readable cascade.
  static Result<FaceDetector> from_model(std::string_view cascade_xml);
  // Any other finder, such as a fake in tests.
  explicit FaceDetector(FaceBoxFinder finder);

  FaceDetector(FaceDetector&&) noexcept = default;
  FaceDetector& operator=(FaceDetector&&) noexcept = default;
  FaceDetector(const FaceDetector&) = delete;
  FaceDetector& operator=(const FaceDetector&) = delete;

  // The boxes the detector finds in `image`, in its own order.
  std::vector<FaceBox> find_boxes(const GreyImage& image) { return finder_(image); }
  // The grey buffer that `detect_face` fills.
  std::vector<std::uint8_t>& grey_buffer() { return grey_; }

 private:
  FaceBoxFinder finder_;
  std::vector<std::uint8_t> grey_;
};

// The grey picture size for a frame: frames wider than 320 pixels are scaled
// to 320 wide (keeping their shape, each side rounded half away from zero and
// at least 1); narrower ones keep their size.
struct GreySize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const GreySize&, const GreySize&) = default;
};
GreySize grey_size_for(std::uint32_t width, std::uint32_t height);

// The box with the largest area; of equal areas the higher score; of boxes
// equal in both the later one. None for an empty list.
std::optional<FaceBox> largest_box(std::span<const FaceBox> boxes);

// The largest face in a frame of `width` × `height` pixels of 4 bytes each
// (rows of exactly width × 4 bytes; `bgra` tells the byte order as for
// `downscale_to_grey`), in fractions of the frame. None when no face is
// found, when a side is 0 or when `pixels` holds fewer than
// width × height × 4 bytes. Allocates only when the grey picture grows.
std::optional<Face> detect_face(FaceDetector& detector, std::span<const std::uint8_t> pixels, std::uint32_t width,
                                std::uint32_t height, bool bgra);

}  // namespace kr::vision
