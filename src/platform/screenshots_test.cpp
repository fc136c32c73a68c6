#include "platform/screenshots.hpp"

#include <array>

#include <gtest/gtest.h>

#include "platform/testing/screenshot_png.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/x11_test_display.hpp"

namespace kr::platform {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

Rgba pixel(const Screenshot& shot, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(Screenshots, NothingForAnEmptyRectangleOrWithoutAServer) {
  auto service = x11_screenshot_service(":65000");
  EXPECT_FALSE(service->capture_display_screenshot(0, 0, 10, 10));
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-5, 10}}) EXPECT_FALSE(service->capture_display_screenshot(0, 0, w, h));
}

TEST(ScreenshotsLive, CapturesPaintedRectanglesAndBlackBeyondTheScreen) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  // A red window at 100, 50 with a green and a blue rectangle, and a
  // yellow one reaching the screen's right edge.
  const ::Window w = x.create_window({.title = "Painted", .x = 100, .y = 50, .width = 200, .height = 150, .rgb = 0xff0000,
                                      .override_redirect = true});
  x.fill(w, 20, 20, 40, 30, 0x00ff00);
  x.fill(w, 120, 80, 60, 50, 0x0000ff);
  const ::Window edge =
      x.create_window({.title = "Edge", .x = 1200, .y = 600, .width = 80, .height = 120, .rgb = 0xffff00,
                       .override_redirect = true});
  (void)edge;

  auto service = x11_screenshot_service(services.display);
  auto shot = service->capture_display_screenshot(90, 40, 220, 170);
  ASSERT_TRUE(shot);
  test::write_screenshot_png(*shot, "painted-windows.png");
  ASSERT_EQ(shot->width, 220u);
  ASSERT_EQ(shot->height, 170u);
  ASSERT_EQ(shot->rgba.size(), 220u * 170u * 4);
  // In the shot the window starts at 10, 10.
  EXPECT_EQ(pixel(*shot, 15, 15), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(*shot, 10 + 20, 10 + 20), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixel(*shot, 10 + 59, 10 + 49), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixel(*shot, 10 + 60, 10 + 50), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(*shot, 10 + 150, 10 + 100), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(pixel(*shot, 10 + 199, 10 + 149), (Rgba{255, 0, 0, 255}));
  // Xvfb's empty root is black.
  EXPECT_EQ(pixel(*shot, 5, 5), (Rgba{0, 0, 0, 255}));

  // Across the bottom-right corner: what lies beyond the screen is black.
  auto corner = service->capture_display_screenshot(1240, 680, 100, 80);
  ASSERT_TRUE(corner);
  test::write_screenshot_png(*corner, "screen-corner.png");
  EXPECT_EQ(pixel(*corner, 0, 0), (Rgba{255, 255, 0, 255}));
  EXPECT_EQ(pixel(*corner, 39, 39), (Rgba{255, 255, 0, 255}));
  EXPECT_EQ(pixel(*corner, 40, 0), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(pixel(*corner, 0, 40), (Rgba{0, 0, 0, 255}));
  // Wholly off the screen: a black image of the size asked for.
  auto outside = service->capture_display_screenshot(-500, -500, 16, 8);
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->width, 16u);
  EXPECT_EQ(pixel(*outside, 15, 7), (Rgba{0, 0, 0, 255}));
}

}  // namespace
}  // namespace kr::platform
