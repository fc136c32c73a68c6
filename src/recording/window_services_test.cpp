#include "recording/window_services.hpp"

#include <gtest/gtest.h>

#include "platform/fake/windows.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/sleeper.hpp"
#include "platform/testing/x11_test_display.hpp"

namespace kr::recording {
namespace {

TEST(FitWindowToAspect, KeepsTheHeightCentresAndFitsTheArea) {
  struct Case {
    const char* what;
    Rect window;
    double ratio;
    Rect area;
    Rect fitted;
  };
  const Case cases[] = {
      {"square from 800 by 600", {100, 100, 800, 600}, 1.0, {0, 0, 1920, 1080}, {200, 100, 600, 600}},
      {"16:9 from 600 high, kept inside", {100, 100, 800, 600}, 16.0 / 9, {0, 0, 1920, 1080}, {0, 100, 1067, 600}},
      // Taller than the area with room to the sides: exactly the area's
      // height, at its top.
      {"taller than the area", {300, -100, 600, 1200}, 1.0, {0, 0, 1920, 1000}, {100, 0, 1000, 1000}},
      {"too wide for the area shrinks evenly", {0, 0, 800, 600}, 4.0, {0, 0, 1200, 1000}, {0, 150, 1200, 300}},
      {"pushed back inside from the right edge", {1700, 100, 200, 600}, 1.0, {0, 0, 1920, 1080}, {1320, 100, 600, 600}},
      {"an area that is not at the origin", {0, 0, 400, 300}, 1.0, {1920, 0, 1280, 720}, {1920, 0, 300, 300}},
  };
  for (const Case& c : cases) EXPECT_EQ(fit_window_to_aspect(c.window, c.ratio, c.area), c.fitted) << c.what;
}

TEST(FitWindowToAspect, ARoundedSizeBeyondTheAreaKeepsItsTopLeftEdge) {
  // 333.6 rounds to 334, which does not fit into 333.6.
  EXPECT_EQ(fit_window_to_aspect({0, 0, 500, 1000}, 1.0, {10, 20, 333.6, 333.6}), (Rect{10, 20, 334, 334}));
}

platform::TopLevelWindow top_level(platform::WindowHandle handle, std::uint32_t pid, platform::Rect bounds,
                                   double scale = 1.0) {
  platform::TopLevelWindow w;
  w.title = "w" + std::to_string(handle);
  w.handle = handle;
  w.bounds = bounds;
  w.scale = scale;
  w.pid = pid;
  return w;
}

TEST(MoveWindow, MovesTheWindowOfTheProcessNearestToTheHint) {
  platform::fake::FakeWindowService windows;
  windows.windows = {top_level(1, 50, {0, 0, 800, 600}), top_level(2, 60, {100, 100, 400, 300}),
                     top_level(3, 50, {1500, 150, 600, 450}, 1.5), top_level(4, 50, {1500, 150, 600, 450}, 1.5)};
  // Window 3 in points is 1000, 100, 400 by 300: nearest to the hint; window
  // 4, as near, comes later and is not taken.
  ASSERT_TRUE(move_window(50, Rect{990, 110, 400, 300}, Rect{10.2, 20.4, 300, 200.5}, windows));
  ASSERT_EQ(windows.frames_set.size(), 1u);
  EXPECT_EQ(windows.frames_set[0].first, 3u);
  EXPECT_EQ(windows.frames_set[0].second, (platform::Rect{15, 31, 450, 301}));

  // One window: taken whatever the hint.
  windows.frames_set.clear();
  ASSERT_TRUE(move_window(60, Rect{5000, 5000, 1, 1}, Rect{0, 0, 640, 480}, windows));
  EXPECT_EQ(windows.frames_set[0].first, 2u);

  // No window of the process: nothing moves.
  windows.frames_set.clear();
  EXPECT_FALSE(move_window(70, Rect{}, Rect{0, 0, 640, 480}, windows));
  EXPECT_TRUE(windows.frames_set.empty());
  // A refused move reports false.
  windows.refuse_moves = true;
  EXPECT_FALSE(move_window(60, Rect{}, Rect{0, 0, 640, 480}, windows));
}

TEST(WindowServices, PrivacySettingsOpenNothingAndSucceed) {
  for (auto kind : {PermissionKind::ScreenRecording, PermissionKind::InputMonitoring, PermissionKind::Microphone,
                    PermissionKind::Camera, PermissionKind::Accessibility})
    EXPECT_TRUE(open_privacy_settings(kind).has_value());
}

TEST(WindowServicesLive, FitsAndMovesAnotherProgramsWindow) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::X11TestDisplay x(services.wm_display);
  ASSERT_TRUE(x.ok());
  platform::Process sleeper = test::start_sleeper();
  const auto pid = static_cast<std::uint32_t>(sleeper.pid());
  const ::Window w = x.create_window({.title = "To fit", .x = 200, .y = 100, .width = 800, .height = 500, .pid = pid});
  auto windows = platform::x11_window_service(services.wm_display);
  auto frame = [&]() -> std::optional<platform::Rect> {
    for (const auto& listed : windows->enumerate_windows())
      if (listed.handle == w) return listed.bounds;
    return std::nullopt;
  };
  const auto before = frame();
  ASSERT_TRUE(before);
  const Rect current{before->x, before->y, before->width, before->height};
  // Square, inside the display.
  const Rect target = fit_window_to_aspect(current, 1.0, Rect{0, 0, 1280, 720});
  EXPECT_EQ(target.width, target.height);
  ASSERT_TRUE(move_window(pid, current, target, *windows));
  EXPECT_TRUE(x.wait_until([&] {
    auto now = frame();
    return now && *now == platform::Rect{target.x, target.y, target.width, target.height};
  }));
}

}  // namespace
}  // namespace kr::recording
