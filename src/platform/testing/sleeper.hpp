#pragma once
// A child that only waits (`program`, by default /bin/sleep, for a minute):
// its process id owns test windows as another program's would. It is killed
// when the returned Process goes.

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/process.hpp"

namespace kr::test {

inline platform::Process start_sleeper(const std::filesystem::path& program = "/bin/sleep") {
  platform::Command command(program);
  command.arg("60");
  auto child = platform::Process::spawn(command);
  EXPECT_TRUE(child.has_value()) << program;
  return std::move(*child);
}

}  // namespace kr::test
