// The built-in detector on a real portrait.

#include <gtest/gtest.h>

#include "vision/face_detector.hpp"
#include "vision/vision_test_support.hpp"

namespace kr::vision {
namespace {

using testing::PixelBox;

struct Frame {
  std::string name;
  render::RgbaImage image;
  PixelBox face;  // labelled, in the frame's pixels
};

// The portrait whole (searched as 320 × 320) and a 16:9 band of it (searched
// as 320 × 180), as a camera would deliver it.
std::vector<Frame> portrait_frames() {
  const render::RgbaImage portrait = testing::load_astronaut();
  return {{"astronaut-320x320", portrait, testing::kAstronautFace},
          {"astronaut-320x180", testing::crop(portrait, 0, 0, 512, 288), testing::kAstronautFace}};
}

TEST(HaarCascade, FindsTheFaceOfARealPortrait) {
  auto detector = FaceDetector::create();
  ASSERT_TRUE(detector) << detector.error().text();
  for (Frame& frame : portrait_frames()) {
    const std::uint32_t w = frame.image.width, h = frame.image.height;
    for (bool bgra : {false, true}) {
      const render::PixelBytes pixels =
          bgra ? testing::swapped_red_blue(frame.image.pixels) : frame.image.pixels;
      const std::optional<Face> face = detect_face(*detector, pixels, w, h, bgra);
      ASSERT_TRUE(face) << frame.name;
      const PixelBox found = testing::in_pixels(*face, w, h);
      EXPECT_GE(testing::iou(found, frame.face), 0.5)
          << frame.name << ": found " << found.x << ", " << found.y << ", " << found.width << " x " << found.height;
      EXPECT_GT(face->score, 2);
      if (bgra) continue;
      render::RgbaImage picture = frame.image;
      testing::draw_box(picture, frame.face, 40, 90, 255);  // the label in blue
      testing::draw_box(picture, found, 0, 255, 0);         // the detection in green
      testing::write_picture(frame.name + ".png", picture);
    }
  }
}

TEST(HaarCascade, FindsNoFaceWhereThereIsNone) {
  auto detector = FaceDetector::create();
  ASSERT_TRUE(detector);
  const render::RgbaImage portrait = testing::load_astronaut();
  // Below the face: the suit, the badge and the helmet.
  const render::RgbaImage suit = testing::crop(portrait, 0, 224, 512, 288);
  EXPECT_FALSE(detect_face(*detector, suit.pixels, suit.width, suit.height, false));
  const std::vector<std::uint8_t> flat(640 * 360 * 4, 128);
  EXPECT_FALSE(detect_face(*detector, flat, 640, 360, false));
}

TEST(HaarCascade, RefusesAModelThatIsNoCascade) {
  for (const char* xml : {"", "not a model", "<?xml version=\"1.0\"?><opencv_storage><x>1</x></opencv_storage>"}) {
    auto detector = FaceDetector::from_model(xml);
    ASSERT_FALSE(detector) << xml;
    EXPECT_TRUE(detector.error().text().starts_with("The face model ")) << detector.error().text();
    EXPECT_TRUE(detector.error().text().ends_with(".")) << detector.error().text();
  }
}

}  // namespace
}  // namespace kr::vision
