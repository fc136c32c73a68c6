#include "platform/displays.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/x11_test_display.hpp"
// X headers after GoogleTest's (see x11_test_display.hpp).
#include <X11/extensions/Xrandr.h>

#include "platform/linux/x11.hpp"

namespace kr::platform {
namespace {

TEST(Displays, ScaleFromDpi) {
  struct Case {
    double dpi, scale;
  };
  for (const Case& c : {Case{96, 1.0}, Case{144, 1.5}, Case{72, 0.75}, Case{30, 0.5}, Case{0, 1.0}, Case{-5, 1.0},
                        Case{std::numeric_limits<double>::quiet_NaN(), 1.0}}) {
    EXPECT_EQ(scale_from_dpi(c.dpi), c.scale) << c.dpi;
  }
}

TEST(Displays, SortPutsThePrimaryFirstThenNumbers) {
  auto monitor = [](std::string name, DisplayId id, bool primary) {
    Display m;
    m.device_name = std::move(name);
    m.id = id;
    m.primary = primary;
    return m;
  };
  // A monitor numbered 0 (its number could not be read) sorts among the
  // other secondaries by that number; equal numbers keep their order.
  std::vector<Display> monitors{monitor("c", 3, false), monitor("b", 2, true), monitor("z", 0, false),
                                monitor("a", 1, false), monitor("z2", 0, false)};
  sort_displays(monitors);
  std::vector<std::string> order;
  for (const auto& m : monitors) order.push_back(m.device_name);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "z", "z2", "a", "c"}));
}

TEST(Displays, PointsAndLabelOfADisplay) {
  struct Case {
    Display display;
    Rect points;
    std::string label;
  };
  for (const Case& c : {Case{{.id = 2, .pixels = {0, 0, 2560, 1440}, .scale = 1.5, .primary = true},
                             {0, 0, 2560 / 1.5, 960},
                             "Display 2 (primary)"},
                        Case{{.id = 1, .pixels = {2560, 0, 1920, 1080}}, {2560, 0, 1920, 1080}, "Display 1"},
                        Case{{.id = 3, .pixels = {-800, 100, 800, 600}, .scale = 2},
                             {-400, 50, 400, 300},
                             "Display 3"}}) {
    EXPECT_EQ(c.display.points(), c.points) << c.label;
    EXPECT_EQ(c.display.label(), c.label);
  }
}

// A display is found again by its id; the choice falls back to the primary
// display, then to the first.
TEST(Displays, FindingAndChoosingADisplay) {
  auto display = [](DisplayId id, bool primary) { return Display{.id = id, .primary = primary}; };
  const std::vector<Display> with_primary{display(1, false), display(2, true), display(3, false)};
  const std::vector<Display> no_primary{display(5, false), display(6, false)};
  struct Case {
    const char* what;
    const std::vector<Display>* displays;
    DisplayId wanted;
    std::optional<DisplayId> found, chosen;
  };
  const std::vector<Display> none;
  for (const Case& c : {Case{"listed", &with_primary, 3, 3, 3}, Case{"gone: the primary", &with_primary, 9, {}, 2},
                        Case{"gone, no primary: the first", &no_primary, 9, {}, 5},
                        Case{"no displays", &none, 1, {}, {}}}) {
    const Display* found = find_display(*c.displays, c.wanted);
    EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.found) << c.what;
    const Display* chosen = chosen_display(*c.displays, [&](const Display& d) { return d.id == c.wanted; });
    EXPECT_EQ(chosen ? std::optional(chosen->id) : std::nullopt, c.chosen) << c.what;
  }
  EXPECT_EQ(default_display(no_primary)->id, 5u);
  EXPECT_EQ(default_display(with_primary)->id, 2u);
}

TEST(Displays, XftDpiFromResourceText) {
  struct Case {
    const char* text;
    std::optional<double> dpi;
  };
  for (const Case& c : {Case{"Xft.dpi:\t144\n", 144.0}, Case{"Xft.antialias:\t1\nXft.dpi:\t120.5\n", 120.5},
                        Case{"*dpi: 192\n", 192.0}, Case{"Xft.dpi: large\n", std::nullopt},
                        Case{"Xcursor.size: 24\n", std::nullopt}, Case{"", std::nullopt}}) {
    EXPECT_EQ(x11::xft_dpi_from_resources(c.text), c.dpi) << c.text;
  }
}

TEST(Displays, RefreshRateOfAMode) {
  auto mode = [](unsigned long clock, unsigned h, unsigned v, unsigned long flags) {
    XRRModeInfo m{};
    m.dotClock = clock;
    m.hTotal = h;
    m.vTotal = v;
    m.modeFlags = flags;
    return m;
  };
  EXPECT_DOUBLE_EQ(x11::mode_refresh_rate(mode(148500000, 2200, 1125, 0)), 60.0);           // 1080p60
  EXPECT_DOUBLE_EQ(x11::mode_refresh_rate(mode(74250000, 2200, 1125, RR_Interlace)), 60.0);  // 1080i, 60 fields
  EXPECT_DOUBLE_EQ(x11::mode_refresh_rate(mode(25175000, 800, 525, RR_DoubleScan)), 25175000.0 / (800 * 1050));
  EXPECT_EQ(x11::mode_refresh_rate(mode(0, 0, 0, 0)), 0.0);  // Xvfb's modes
}

TEST(Displays, NoXServerMeansNoMonitorsAndScaleOne) {
  // A display number no server has, and no DISPLAY at all.
  test::ScopedEnv no_display("DISPLAY", std::nullopt);
  for (const char* name : {":65000", ""}) {
    auto service = x11_display_service(name);
    EXPECT_TRUE(service->list_displays().empty()) << name;
    EXPECT_EQ(service->scale_at_point(10, 10), 1.0) << name;
  }
  EXPECT_TRUE(system_displays().list_displays().empty());
}

TEST(DisplaysLive, OneMonitorPerScreenSize) {
  KR_TEST_SERVICES_OR_FAIL(services);
  // Xvfb's screens have one output each, with a mode that names no refresh
  // rate and no primary flag.
  struct Case {
    std::string display;
    double width, height;
  };
  for (const Case& c : {Case{services.display, 1280, 720}, Case{services.display_screen_1, 800, 600},
                        Case{services.wm_display, 1280, 720}}) {
    const auto monitors = x11_display_service(c.display)->list_displays();
    ASSERT_EQ(monitors.size(), 1u) << c.display;
    EXPECT_EQ(monitors[0].pixels, (Rect{0, 0, c.width, c.height})) << c.display;
    EXPECT_EQ(monitors[0].id, 1u);
    EXPECT_EQ(monitors[0].refresh_rate, 60.0);
    EXPECT_EQ(monitors[0].scale, 1.0);
    EXPECT_FALSE(monitors[0].primary);
    EXPECT_EQ(monitors[0].device_name, "screen");
  }
}

// Screen 1 of the plain X server is where tests change the monitor layout
// and resources; they put back what they change.
TEST(DisplaysLive, MonitorsAUserDefinedSortedWithTheScaleOfXftDpi) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::X11TestDisplay x(services.display_screen_1);
  ASSERT_TRUE(x.ok());
  int major = 0, minor = 0;
  ASSERT_TRUE(XRRQueryVersion(x.get(), &major, &minor));
  auto add_monitor = [&](const char* name, int left, int width, int height, bool primary) {
    XRRMonitorInfo* m = XRRAllocateMonitor(x.get(), 0);
    m->name = x.atom(name);
    m->x = left;
    m->y = 0;
    m->width = width;
    m->height = height;
    m->mwidth = width / 4;
    m->mheight = height / 4;
    m->primary = primary;
    XRRSetMonitor(x.get(), x.root(), m);
    XRRFreeMonitors(m);
  };
  add_monitor("KR-LEFT", 0, 300, 600, false);
  add_monitor("KR-RIGHT", 300, 500, 400, true);
  const std::string resources = "Xft.dpi:\t144\n";
  XChangeProperty(x.get(), x.root(), x.atom("RESOURCE_MANAGER"), XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  XSync(x.get(), False);

  auto service = x11_display_service(services.display_screen_1);
  const auto monitors = service->list_displays();
  const double point_scale = service->scale_at_point(400, 100);
  // Put back explicitly: the server may take a moment to notice that this
  // connection closed, and the next live test could see the monitors then.
  XDeleteProperty(x.get(), x.root(), x.atom("RESOURCE_MANAGER"));
  XRRDeleteMonitor(x.get(), x.root(), x.atom("KR-LEFT"));
  XRRDeleteMonitor(x.get(), x.root(), x.atom("KR-RIGHT"));
  XSync(x.get(), False);

  ASSERT_GE(monitors.size(), 2u);
  EXPECT_EQ(monitors[0].device_name, "KR-RIGHT");
  EXPECT_TRUE(monitors[0].primary);
  EXPECT_EQ(monitors[0].pixels, (Rect{300, 0, 500, 400}));
  const auto left = std::find_if(monitors.begin(), monitors.end(), [](auto& m) { return m.device_name == "KR-LEFT"; });
  ASSERT_NE(left, monitors.end());
  EXPECT_EQ(left->pixels, (Rect{0, 0, 300, 600}));
  EXPECT_FALSE(left->primary);
  std::vector<std::uint32_t> numbers;
  for (const auto& m : monitors) {
    EXPECT_EQ(m.scale, 1.5) << m.device_name;
    numbers.push_back(m.id);
  }
  // Numbers are the positions in the server's list: distinct, from 1, and
  // ascending after the primary.
  EXPECT_TRUE(std::is_sorted(numbers.begin() + 1, numbers.end()));
  EXPECT_EQ(*std::min_element(numbers.begin(), numbers.end()), 1u);
  EXPECT_EQ(*std::max_element(numbers.begin(), numbers.end()), monitors.size());

  EXPECT_EQ(point_scale, 1.5);
  // With the resource gone the scale is 1 again.
  EXPECT_EQ(service->scale_at_point(400, 100), 1.0);
}

}  // namespace
}  // namespace kr::platform
