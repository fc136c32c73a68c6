#pragma once
// A notifier for tests: remembers every notification it was given.

#include <optional>
#include <string>
#include <vector>

#include "platform/notifications.hpp"

namespace kr::platform {

class FakeNotifier final : public Notifier {
 public:
  struct Shown {
    std::string title;
    std::string body;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  Result<void> notify(std::string_view title, std::string_view body) override {
    shown.push_back({std::string(title), std::string(body)});
    if (failure) return fail_with(*failure);
    return {};
  }

  std::vector<Shown> shown;
  // When set, every notification is remembered and then fails with this text.
  std::optional<std::string> failure;
};

}  // namespace kr::platform
