#include "app/recorder/camera_bubble.hpp"

#include <gtest/gtest.h>

namespace kr::app {
namespace {

TEST(CameraBubble, CornerSquareAndTheCentreOfThePicture) {
  EXPECT_EQ(bubble_corner(PointSize{1920, 1080}), (PointPos{40, 760}));
  EXPECT_EQ(bubble_corner(PointSize{800, 300}), (PointPos{40, 0}));
  EXPECT_EQ(bubble_corner(std::nullopt), (PointPos{40, 580}));

  const BubbleSquare bubble = bubble_square({0, 0, 180, 180});
  EXPECT_EQ(bubble.square, (PointRect{2, 2, 176, 176}));
  EXPECT_EQ(bubble.radius, 26);
  EXPECT_EQ(bubble_square({10, 0, 300, 100}).square, (PointRect{112, 2, 96, 96}));

  // 4:3 shows its middle three quarters across, a portrait picture its
  // middle rows, a square all of it.
  EXPECT_EQ(centre_square(640, 480), (TextureSpan{0.125f, 0, 0.875f, 1}));
  EXPECT_EQ(centre_square(480, 640), (TextureSpan{0, 0.125f, 1, 0.875f}));
  EXPECT_EQ(centre_square(360, 360), (TextureSpan{0, 0, 1, 1}));
  EXPECT_EQ(centre_square(360, 0), (TextureSpan{0.5f - 0.5f / 360, 0, 0.5f + 0.5f / 360, 1}));
}

TEST(CameraBubble, NoCameraNoPreview) {
  RecorderCamera camera;
  EXPECT_FALSE(take_camera_preview(camera));
  EXPECT_EQ(camera.last_camera_frame, 0u);
}

}  // namespace
}  // namespace kr::app
