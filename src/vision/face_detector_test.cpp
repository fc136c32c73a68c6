#include "vision/face_detector.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "vision/grey_downscale.hpp"

namespace kr::vision {
namespace {

TEST(FaceDetector, GreyPictureIsAtMost320Wide) {
  struct Case {
    std::uint32_t width, height;
    GreySize grey;
  };
  const Case cases[] = {{1920, 1080, {320, 180}}, {1280, 720, {320, 180}}, {200, 100, {200, 100}},
                        {320, 2000, {320, 2000}}, {1000, 1, {320, 1}},     {641, 481, {320, 240}}};
  for (const Case& c : cases) EXPECT_EQ(grey_size_for(c.width, c.height), c.grey) << c.width << "x" << c.height;
}

TEST(FaceDetector, LargestBoxWinsThenScoreThenLaterBox) {
  const FaceBox square{0, 0, 40, 40, 1};  // 1600
  const FaceBox tall{5, 5, 30, 50, 9};    // 1500
  EXPECT_EQ(largest_box(std::vector{square, tall})->width, 40u);
  EXPECT_EQ(largest_box(std::vector{tall, square})->width, 40u);

  const FaceBox sure{1, 0, 20, 20, 5};
  const FaceBox unsure{2, 0, 20, 20, 3};
  EXPECT_EQ(largest_box(std::vector{sure, unsure})->x, 1);
  EXPECT_EQ(largest_box(std::vector{unsure, sure})->x, 1);
  const FaceBox twin{3, 0, 20, 20, 5};
  EXPECT_EQ(largest_box(std::vector{sure, twin})->x, 3);

  EXPECT_FALSE(largest_box({}));
}

// A finder that records what it was shown and answers with fixed boxes.
struct RecordingFinder {
  std::vector<FaceBox> boxes;
  int calls = 0;
  GreySize seen;
  std::vector<std::uint8_t> grey;

  FaceDetector detector() {
    return FaceDetector([this](const GreyImage& image) {
      ++calls;
      seen = {image.width, image.height};
      grey.assign(image.pixels.begin(), image.pixels.end());
      return boxes;
    });
  }
};

TEST(FaceDetector, FaceIsTheBoxInFractionsOfTheGreyPicture) {
  RecordingFinder finder{{{-16, 45, 40, 40, 7}, {10, 10, 20, 20, 9}}};
  FaceDetector detector = finder.detector();
  std::vector<std::uint8_t> frame(1920 * 1080 * 4);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7 / 5);

  const std::optional<Face> face = detect_face(detector, frame, 1920, 1080, true);
  ASSERT_TRUE(face);
  EXPECT_EQ(*face, (Face{-16 / 320.0, 45 / 180.0, 40 / 320.0, 40 / 180.0, 7}));  // not clamped
  EXPECT_EQ(finder.seen, (GreySize{320, 180}));
  std::vector<std::uint8_t> expected;
  downscale_to_grey(frame, 1920, 1080, true, 320, 180, expected);
  EXPECT_EQ(finder.grey, expected);

  std::vector<std::uint8_t> small(200 * 100 * 4);
  ASSERT_TRUE(detect_face(detector, small, 200, 100, false));
  EXPECT_EQ(finder.seen, (GreySize{200, 100}));
}

TEST(FaceDetector, NoFaceWithoutBoxesOrWithoutAWholeFrame) {
  RecordingFinder finder;
  FaceDetector detector = finder.detector();
  std::vector<std::uint8_t> frame(64 * 48 * 4);
  EXPECT_FALSE(detect_face(detector, frame, 64, 48, false));
  EXPECT_EQ(finder.calls, 1);

  finder.boxes = {{0, 0, 32, 32, 3}};
  EXPECT_FALSE(detect_face(detector, frame, 0, 48, false));
  EXPECT_FALSE(detect_face(detector, frame, 64, 0, false));
  EXPECT_FALSE(detect_face(detector, std::span(frame).first(frame.size() - 1), 64, 48, false));
  EXPECT_EQ(finder.calls, 1);
}

}  // namespace
}  // namespace kr::vision
