// The overlays' backdrop: the screenshot of the overlay's display.

#include "app/overlays/backdrop.hpp"

#include <gtest/gtest.h>

#include "platform/fake/screenshots.hpp"

namespace kr::app {
namespace {

TEST(ScreenBackdrop, CapturesTheOverlaysDisplay) {
  platform::fake::FakeScreenshotService shots;
  const platform::Display right{.id = 2, .pixels = {4, 0, 2, 2}, .scale = 2};
  EXPECT_FALSE(screen_backdrop(right, shots)) << "the capture failed";
  // The left display grey 10, the right one grey 200: the shot is the
  // display's pixels (not its points).
  std::vector<std::uint8_t> desktop(6 * 2 * 4, 10);
  for (std::size_t row = 0; row < 2; ++row)
    for (std::size_t col = 4; col < 6; ++col) desktop[(row * 6 + col) * 4] = 200;
  shots.desktop = platform::Screenshot{6, 2, desktop};
  const auto shot = screen_backdrop(right, shots);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width, 2u);
  EXPECT_EQ(shot->height, 2u);
  for (std::size_t pixel = 0; pixel < 4; ++pixel) EXPECT_EQ(shot->rgba[pixel * 4], 200) << pixel;
}

}  // namespace
}  // namespace kr::app
