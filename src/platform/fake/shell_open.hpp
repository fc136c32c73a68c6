#pragma once
// A shell opener for tests: remembers what it was asked to open.

#include <optional>
#include <string>
#include <vector>

#include "platform/shell_open.hpp"

namespace kr::platform {

class FakeShellOpener final : public ShellOpener {
 public:
  Result<void> open(std::string_view target) override {
    opened.emplace_back(target);
    if (failure) return fail_with(*failure);
    return {};
  }

  std::vector<std::string> opened;
  // When set, every request is remembered and then fails with this text.
  std::optional<std::string> failure;
};

}  // namespace kr::platform
