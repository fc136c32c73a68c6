#pragma once
// What a live test knows of the test services (tests/services): the X
// servers and the sound server that CTest starts once per run for the test
// suites whose names end in "Live". The variables are in the environment
// already, so code under test and the children it starts use them; a test
// names them when it needs one explicitly (the window-manager display, the
// second screen, the pipe source).
//
//   TEST(WindowsLive, ListsTheTestWindows) {
//     KR_TEST_SERVICES_OR_FAIL(services);
//     auto windows = platform::x11_window_service(services.wm_display);
//     ...

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kr::test {

struct TestServices {
  std::string display;       // DISPLAY: no window manager; screen 0 1280x720
  std::string display_screen_1;  // the same server's screen 1, 800x600
  std::string wm_display;    // KR_TEST_WM_DISPLAY: openbox; 1280x720
  std::string pulse_server;  // PULSE_SERVER: sinks kr_null, sources kr_sine and kr_pipe
  std::string pulse_pipe;    // KR_TEST_PULSE_PIPE: the FIFO that feeds kr_pipe (s16le, 48 kHz, mono)
};
// kr_sine sends two seconds of sound at a time (one block as a stream
// opens), and kr_null first plays in two-second blocks: a live test waits
// for the sound it needs instead of assuming a steady flow.

inline constexpr const char* kNoTestServices =
    "This test needs the test services: its suite's name must end in \"Live\", and it must run through ctest "
    "(`ctest -R <name>` starts them; see DEVELOPERS.md).";

// The services of this run; nothing outside the fixture (a test binary run by
// hand, or a suite whose name does not end in "Live").
inline std::optional<TestServices> test_services() {
  auto var = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
  };
  if (var("KR_TEST_SERVICES") != "1") return std::nullopt;
  TestServices services{var("DISPLAY"), var("DISPLAY") + ".1", var("KR_TEST_WM_DISPLAY"), var("PULSE_SERVER"),
                        var("KR_TEST_PULSE_PIPE")};
  if (services.display.empty() || services.wm_display.empty() || services.pulse_server.empty()) return std::nullopt;
  return services;
}

}  // namespace kr::test

// Declares `name` (a TestServices) in a test, or ends the test with a failure
// that says how to run it.
#define KR_TEST_SERVICES_OR_FAIL(name)                                    \
  const auto name##_found_ = ::kr::test::test_services();                \
  ASSERT_TRUE(name##_found_.has_value()) << ::kr::test::kNoTestServices; \
  const ::kr::test::TestServices& name = *name##_found_
