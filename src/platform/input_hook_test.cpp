#include "platform/input_hook.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/services.hpp"

namespace kr::platform {
namespace {

TEST(HookStop, WakesWaitersAndItsDescriptor) {
  HookStop stop;
  EXPECT_FALSE(stop.wait_for(std::chrono::milliseconds(1)));
  std::thread later([&] { stop.request(); });
  EXPECT_TRUE(stop.wait_for(std::chrono::seconds(5)));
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

// Runs the hook on `display` while xdotool runs `commands`, and gives what
// it reported.
std::vector<std::string> hooked(const std::string& display, const std::string& commands) {
  auto hook = x11_input_hook_service(display);
  HookStop stop;
  std::mutex mutex;
  std::vector<std::string> seen;
  std::optional<bool> installed;
  std::thread thread([&] {
    hook->run(
        [&](const HookEvent& e) {
          std::lock_guard lock(mutex);
          seen.push_back(describe(e));
        },
        [&](bool ok) {
          std::lock_guard lock(mutex);
          installed = ok;
        },
        stop);
  });
  for (int i = 0; i < 200; ++i) {
    {
      std::lock_guard lock(mutex);
      if (installed) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string line = "DISPLAY=" + display + " xdotool " + commands;
  EXPECT_EQ(std::system(line.c_str()), 0) << line;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  stop.request();
  thread.join();  // the stop ends the run
  std::lock_guard lock(mutex);
  EXPECT_EQ(installed, true);
  return seen;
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
