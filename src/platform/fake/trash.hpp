#pragma once
// A Trash for tests: remembers every request and fails as many times as told
// before it succeeds. Nothing on disk is touched.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/trash.hpp"

namespace kr::platform {

class FakeTrash final : public Trash {
 public:
  Result<std::filesystem::path> move_to_trash(const std::filesystem::path& path) override {
    requests.push_back(path);
    if (failures_left > 0) {
      --failures_left;
      return fail_with("cannot move to the Trash (" + failure_reason + " for " + path.string() + ")");
    }
    moved.push_back(path);
    return std::filesystem::path("/trash/files") / path.filename();
  }

  std::vector<std::filesystem::path> requests;  // every call, in order
  std::vector<std::filesystem::path> moved;     // the calls that succeeded
  // How many of the next calls fail, and with what reason.
  int failures_left = 0;
  std::string failure_reason = "Device or resource busy";
};

}  // namespace kr::platform
