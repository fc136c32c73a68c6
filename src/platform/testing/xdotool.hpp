#pragma once
// Drives the test X server's pointer and keyboard as a user does, through the
// xdotool program, for live tests.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace kr::test {

// Runs xdotool with `commands` (fixed words of the test's own) on $DISPLAY,
// or on `display` when one is given; the test fails when xdotool does.
inline void xdotool(const std::string& commands, const std::string& display = {}) {
  const std::string line = (display.empty() ? "" : "DISPLAY=" + display + " ") + "xdotool " + commands;
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

}  // namespace kr::test
