#pragma once
// A one-line message that a screen shows for a while (the start picker's
// pill, the editor's notice): its text, the instant it was set (a notice
// fades after a while, so it carries its age) and the project it offers to
// open.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace kr::app {

struct Notice {
  std::string text;
  std::chrono::steady_clock::time_point at;
  // The project the notice offers to open (its "Open" button); none for a
  // notice that only tells.
  std::optional<std::filesystem::path> open;
};

}  // namespace kr::app
