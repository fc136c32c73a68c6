// The overlays' backdrop: the monitor nearest a point and its screenshot.

#include "app/overlays/backdrop.hpp"

#include <gtest/gtest.h>

#include "platform/fake/displays.hpp"
#include "platform/fake/screenshots.hpp"

namespace kr::app {
namespace {

platform::MonitorInfo monitor(double x, double y, double w, double h, double scale) {
  platform::MonitorInfo m;
  m.bounds = {x, y, w, h};
  m.scale = scale;
  return m;
}

TEST(ScreenBackdrop, NearestMonitorInPointsFirstOnATie) {
  // The second monitor's corner is 2560 px, 1280 points at scale 2.
  const std::vector<platform::MonitorInfo> monitors = {monitor(0, 0, 1280, 720, 1), monitor(2560, 0, 2560, 1440, 2),
                                                       monitor(0, 720, 1280, 720, 1)};
  EXPECT_EQ(nearest_monitor(monitors, {1300, 10}), 1u);
  EXPECT_EQ(nearest_monitor(monitors, {100, 100}), 0u);
  EXPECT_EQ(nearest_monitor(monitors, {0, 360}), 0u) << "a tie goes to the first";
  EXPECT_EQ(nearest_monitor(monitors, {0, 361}), 2u);
  EXPECT_FALSE(nearest_monitor({}, {0, 0}));
}

TEST(ScreenBackdrop, CapturesTheNearestMonitor) {
  platform::fake::FakeDisplayService displays;
  platform::fake::FakeScreenshotService shots;
  EXPECT_FALSE(screen_backdrop({0, 0}, displays, shots)) << "no monitors";
  displays.monitors = {monitor(0, 0, 4, 2, 1), monitor(4, 0, 2, 2, 1)};
  EXPECT_FALSE(screen_backdrop({0, 0}, displays, shots)) << "the capture failed";
  shots.desktop = platform::Screenshot{6, 2, std::vector<std::uint8_t>(6 * 2 * 4, 200)};
  const auto shot = screen_backdrop({5, 1}, displays, shots);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width, 2u);
  EXPECT_EQ(shot->height, 2u);
}

}  // namespace
}  // namespace kr::app
