// The program's face detector: OpenCV's frontal-face Haar cascade, with its
// model read from the copy built into the program.

#include <exception>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>
#include <string>
#include <utility>

#include "vision/face_detector.hpp"

// The cascade XML, assembled into read-only data by src/vision/CMakeLists.txt.
extern "C" const char kr_face_cascade_begin[];
extern "C" const char kr_face_cascade_end[];

namespace kr::vision {

namespace {

// The detector's settings, in pixels of the grey picture.
constexpr int kMinFaceSize = 32;
constexpr double kPyramidScale = 0.8;  // each level is 0.8 times the one before
// The window step is the cascade's own: every second position on levels
// reduced to more than half size, every position on smaller ones.
// A box stands when its score, the number of raw windows merged into it, is
// above this.
constexpr int kScoreThreshold = 2;

std::vector<FaceBox> find_with_cascade(cv::CascadeClassifier& cascade, const GreyImage& image) {
  if (image.width == 0 || image.height == 0 || image.pixels.size() / image.width < image.height) return {};
  // OpenCV reads the picture in place; it never writes to it.
  const cv::Mat grey(static_cast<int>(image.height), static_cast<int>(image.width), CV_8UC1,
                     const_cast<std::uint8_t*>(image.pixels.data()));
  std::vector<cv::Rect> rects;
  std::vector<int> neighbours;
  try {
    cascade.detectMultiScale(grey, rects, neighbours, 1.0 / kPyramidScale, kScoreThreshold, 0,
                             cv::Size(kMinFaceSize, kMinFaceSize));
  } catch (const std::exception&) {
    return {};  // only when memory runs out: this frame shows no face
  }
  std::vector<FaceBox> boxes;
  boxes.reserve(rects.size());
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const cv::Rect& r = rects[i];
    boxes.push_back(FaceBox{r.x, r.y, static_cast<std::uint32_t>(std::max(r.width, 0)),
                            static_cast<std::uint32_t>(std::max(r.height, 0)),
                            i < neighbours.size() ? static_cast<double>(neighbours[i]) : 0.0});
  }
  return boxes;
}

}  // namespace

Result<FaceDetector> FaceDetector::from_model(std::string_view cascade_xml) {
  auto cascade = std::make_shared<cv::CascadeClassifier>();
  try {
    const cv::FileStorage storage(std::string(cascade_xml), cv::FileStorage::READ | cv::FileStorage::MEMORY);
    if (!storage.isOpened() || !cascade->read(storage.getFirstTopLevelNode()) || cascade->empty())
      return fail_with("The face model is not a readable frontal-face cascade.");
  } catch (const cv::Exception& e) {
    return fail_with("The face model could not be read: " + e.err + ".");
  } catch (const std::exception& e) {
    return fail_with("The face model could not be read: " + std::string(e.what()) + ".");
  }
  return FaceDetector([cascade](const GreyImage& image) { return find_with_cascade(*cascade, image); });
}

Result<FaceDetector> FaceDetector::create() {
  return from_model(
      std::string_view(kr_face_cascade_begin, static_cast<std::size_t>(kr_face_cascade_end - kr_face_cascade_begin)));
}

}  // namespace kr::vision
