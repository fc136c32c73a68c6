#include "platform/input_hook.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/watched.hpp"
#include "platform/testing/services.hpp"

namespace kr::platform {
namespace {

TEST(HookStop, WakesWaitersAndItsDescriptor) {
  HookStop stop;
  EXPECT_FALSE(stop.wait_for(std::chrono::milliseconds(1)));
  std::thread later([&] { stop.request(); });
  EXPECT_TRUE(stop.wait_for(test::kEventWaitLimit));
  later.join();
  EXPECT_TRUE(stop.requested());
  std::uint64_t count = 0;
  EXPECT_EQ(::read(stop.wake_fd(), &count, sizeof count), ssize_t(sizeof count));
}

// "d 'A'" for a key press (" shift" for a Shift key), "u" for a release,
// "b+L" and "b-L" for a button press and release, "m 10,20" for a move, "w"
// for the wheel.
std::string describe(const HookEvent& e) {
  switch (e.kind) {
    case HookEventKind::KeyDown: return "d '" + e.text + "'" + (e.modifier == ModifierKey::Shift ? " shift" : "");
    case HookEventKind::KeyUp: return "u";
    case HookEventKind::ButtonDown:
    case HookEventKind::ButtonUp:
      return std::string(e.kind == HookEventKind::ButtonDown ? "b+" : "b-") +
             (e.button == HookButton::Left ? "L" : e.button == HookButton::Right ? "R" : "O");
    case HookEventKind::Move: return "m " + std::to_string(int(e.x)) + "," + std::to_string(int(e.y));
    case HookEventKind::Wheel: return "w";
  }
  return "?";
}

// What the hook reported while it ran.
struct Hooked {
  std::optional<bool> installed;
  std::vector<std::string> seen;
};

// Runs the hook on `display` while xdotool runs `commands`, and gives what
// it reported. Two moves after them mark the end: the hook reports events in
// the order they happened, so once the last move has come, everything before
// it has.
std::vector<std::string> hooked(const std::string& display, const std::string& commands) {
  auto hook = x11_input_hook_service(display);
  HookStop stop;
  test::Watched<Hooked> hooked;
  std::thread thread([&] {
    hook->run([&](const HookEvent& e) { hooked.change([&](Hooked& h) { h.seen.push_back(describe(e)); }); },
              [&](bool ok) { hooked.change([&](Hooked& h) { h.installed = ok; }); }, stop);
  });
  EXPECT_TRUE(hooked.wait_until([](const Hooked& h) { return h.installed.has_value(); }));
  const std::string line = "DISPLAY=" + display + " xdotool " + commands + " mousemove 7 9 mousemove 8 9";
  EXPECT_EQ(std::system(line.c_str()), 0) << line;
  EXPECT_TRUE(hooked.wait_until([](const Hooked& h) { return !h.seen.empty() && h.seen.back() == "m 8,9"; }))
      << "the hook did not report the closing moves";
  stop.request();
  thread.join();  // the stop ends the run
  Hooked result = hooked.get();
  EXPECT_EQ(result.installed, true);
  // The closing moves (the first makes none when the pointer is there already).
  if (!result.seen.empty() && result.seen.back() == "m 8,9") result.seen.pop_back();
  if (!result.seen.empty() && result.seen.back() == "m 7,9") result.seen.pop_back();
  return result.seen;
}

TEST(InputHookLive, ReportsKeysWithTheirTextButtonsMovesAndTheWheel) {
  KR_TEST_SERVICES_OR_FAIL(services);
  EXPECT_EQ(hooked(services.display, "mousemove 33 44 click 2 click 4 key shift+b ctrl+c space Return"),
            (std::vector<std::string>{"m 33,44", "b+O", "b-O", "w", "w",
                                      "d '' shift", "d 'B'", "u", "u",  // shift+b
                                      "d ''", "d '\x03'", "u", "u",     // ctrl+c
                                      "d ' '", "u", "d '\r'", "u"}));
}

TEST(InputHookLive, AHeldKeyRepeatsAsPressesWithoutReleases) {
  KR_TEST_SERVICES_OR_FAIL(services);
  // The server repeats a key held longer than its delay (660 ms on Xvfb).
  const auto seen = hooked(services.display, "keydown a sleep 1.2 keyup a");
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen.front(), "d 'a'");
  EXPECT_EQ(seen.back(), "u");
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "u"), 1);
}

}  // namespace
}  // namespace kr::platform
