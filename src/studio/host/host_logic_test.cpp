// The window host's decisions that need no window: the appearance table, the
// raw-input hook, the backdrop's monitor and the window sizes of the modes.

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fake/displays.hpp"
#include "platform/fake/screenshots.hpp"
#include "studio/app.hpp"
#include "studio/host/appearance_theme.hpp"
#include "studio/host/backdrop.hpp"
#include "studio/host/desktop_theme_watch.hpp"
#include "studio/host/raw_input.hpp"
#include "studio/host/window_host.hpp"
#include "studio/testing/fake_app_host.hpp"

namespace kr::studio {
namespace {

using ui::ThemeMode;
using ui::ThemePreference;

TEST(AppearanceTheme, Table) {
  struct Row {
    Appearance appearance;
    const ui::Palette& dark;
    const ui::Palette& light;
    ThemePreference preference;
  };
  const Row rows[] = {
      {Appearance::Kestrova, ui::kestrova_dark_palette(), ui::kestrova_light_palette(), ThemePreference::Dark},
      {Appearance::KestrovaLight, ui::kestrova_dark_palette(), ui::kestrova_light_palette(), ThemePreference::Light},
      {Appearance::System, ui::kestrova_dark_palette(), ui::kestrova_light_palette(), ThemePreference::System},
      {Appearance::Light, ui::standard_dark_palette(), ui::standard_light_palette(), ThemePreference::Light},
      {Appearance::Dark, ui::standard_dark_palette(), ui::standard_light_palette(), ThemePreference::Dark},
      {Appearance::OsakaJade, ui::osaka_jade_palette(), ui::standard_light_palette(), ThemePreference::Dark},
  };
  for (const Row& row : rows) {
    const AppearanceTheme theme = appearance_theme(row.appearance);
    EXPECT_EQ(theme.dark, &row.dark) << appearance_name(row.appearance);
    EXPECT_EQ(theme.light, &row.light) << appearance_name(row.appearance);
    EXPECT_EQ(theme.preference, row.preference) << appearance_name(row.appearance);
  }
}

TEST(AppearanceTheme, OsakaJadeStaysDarkUnderALightDesktop) {
  ui::ThemeState theme;
  theme.set_system_mode(ThemeMode::Light);
  set_appearance(Appearance::OsakaJade, theme);
  EXPECT_EQ(theme.current(), ui::osaka_jade_palette());
}

TEST(AppearanceTheme, SystemFollowsASwitchOfTheDesktop) {
  ui::ThemeState theme;
  theme.set_system_mode(ThemeMode::Dark);
  set_appearance(Appearance::System, theme);
  EXPECT_EQ(theme.current(), ui::kestrova_dark_palette());
  theme.set_system_mode(ThemeMode::Light);
  EXPECT_TRUE(theme.sync_with_system());
  EXPECT_EQ(theme.current(), ui::kestrova_light_palette());

  set_appearance(Appearance::Kestrova, theme);
  EXPECT_EQ(theme.current(), ui::kestrova_dark_palette());
  set_appearance(Appearance::Light, theme);
  EXPECT_EQ(theme.current(), ui::standard_light_palette());
}

TEST(DesktopThemeWatch, FollowsTheDesktopAndWakesTheGui) {
  std::atomic<int> answers{0};
  std::atomic<int> wakes{0};
  // Dark, dark, then light from the third reading on.
  DesktopThemeWatch watch([&] { ++wakes; }, std::chrono::milliseconds(1), [&] {
    const int n = ++answers;
    return std::optional(n < 3 ? platform::DesktopColourScheme::Dark : platform::DesktopColourScheme::Light);
  });
  for (int i = 0; i < 2000 && watch.mode() != ThemeMode::Light; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(watch.mode(), ThemeMode::Light);
  EXPECT_EQ(wakes.load(), 2) << "once for the first answer, once for the switch";
}

RawInput frame_of(PointSize size, std::vector<PointerEvent> events = {}) { return RawInput{size, std::move(events)}; }

TEST(RawInputHook, BarHeightChangeMovesThePointer) {
  RawInputMemory memory;
  RawInput first = frame_of({1200, 82}, {pointer_event::Moved{{300, 40}}});
  raw_input_hook(memory, false, first);
  RawInput grown = frame_of({1200, 600});
  raw_input_hook(memory, false, grown);
  ASSERT_EQ(grown.events.size(), 1u);
  EXPECT_EQ(grown.events[0], PointerEvent(pointer_event::Moved{{300, 558}}));
  EXPECT_EQ(memory.pointer, (PointPos{300, 558}));
  EXPECT_EQ(memory.screen_size, (PointSize{1200, 600}));

  RawInput same = frame_of({1200, 600});
  raw_input_hook(memory, false, same);
  EXPECT_TRUE(same.events.empty()) << "nothing without a change";
}

TEST(RawInputHook, AddsNothingWhenItShouldNot) {
  struct Case {
    const char* name;
    bool full_window;
    PointSize next;
    std::vector<PointerEvent> events;
    bool known_pointer;
    std::size_t expected_events;
  };
  const Case cases[] = {
      {"width changed too", false, {1000, 600}, {}, true, 0},
      {"full window", true, {1200, 600}, {}, true, 0},
      {"a pointer event of its own", false, {1200, 600}, {pointer_event::Moved{{5, 5}}}, true, 1},
      {"pointer gone", false, {1200, 600}, {pointer_event::Gone{}}, true, 1},
      {"no pointer known", false, {1200, 600}, {}, false, 0},
  };
  for (const Case& c : cases) {
    RawInputMemory memory;
    RawInput first = frame_of({1200, 82});
    if (c.known_pointer) first.events.push_back(pointer_event::Moved{{300, 40}});
    raw_input_hook(memory, false, first);
    RawInput next = frame_of(c.next, c.events);
    raw_input_hook(memory, c.full_window, next);
    EXPECT_EQ(next.events.size(), c.expected_events) << c.name;
  }
  // No previous size: the first frame only remembers.
  RawInputMemory memory;
  memory.pointer = PointPos{1, 2};
  RawInput first = frame_of({1200, 82});
  raw_input_hook(memory, false, first);
  EXPECT_TRUE(first.events.empty());
  // A Gone event forgets the pointer.
  RawInput gone = frame_of({1200, 82}, {pointer_event::Gone{}});
  raw_input_hook(memory, false, gone);
  EXPECT_FALSE(memory.pointer);
}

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

TEST(WindowHost, PixelsPerPoint) {
  EXPECT_EQ(pixels_per_point_for(1.0), 1.0f);
  EXPECT_EQ(pixels_per_point_for(2.0), 2.0f);
  EXPECT_EQ(pixels_per_point_for(0.0), 1.0f);
  EXPECT_EQ(pixels_per_point_for(std::nan("")), 1.0f);
}

// The window modes' sizes and places, as the host receives them.
TEST(WindowModes, SizesAndPlaces) {
  struct Case {
    const char* name;
    std::optional<PointSize> monitor;
    bool full;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"full window, unknown monitor: 1920 x 1080 stands in",
       std::nullopt,
       true,
       {"decorations on", "level normal", "resizable on", "inner size 1440x900", "outer position 240x80", "focus"}},
      {"full window capped at 1440 x 900, 10 points above the centre",
       PointSize{2560, 1440},
       true,
       {"decorations on", "level normal", "resizable on", "inner size 1440x900", "outer position 560x260", "focus"}},
      {"full window on a small monitor: 40 and 80 points less",
       PointSize{1280, 720},
       true,
       {"decorations on", "level normal", "resizable on", "inner size 1240x640", "outer position 20x30", "focus"}},
      {"the bar 96 points above the bottom",
       PointSize{1920, 1080},
       false,
       {"decorations off", "resizable off", "level always on top", "title \"Kestrova\"", "inner size 1200x82",
        "outer position 360x902"}},
  };
  for (const Case& c : cases) {
    App app;
    app.full_window = !c.full;
    testing::FakeAppHost host;
    FrameInput input;
    input.monitor_size = c.monitor;
    Frame frame{input, host};
    set_window_mode(app, frame, c.full);
    EXPECT_EQ(host.command_texts(), c.expected) << c.name;
    EXPECT_EQ(app.full_window, c.full);
  }
}

}  // namespace
}  // namespace kr::studio
