#pragma once
// An input hook that does what a test tells it: installs or fails, or never
// answers; the test then delivers events itself.

#include <atomic>
#include <chrono>
#include <optional>

#include "platform/input_hook.hpp"

namespace kr::platform::fake {

class FakeInputHookService final : public InputHookService {
 public:
  // true: installs; false: fails to install; none: never reports (until
  // stopped).
  std::optional<bool> installs = true;

  void run(const HookCallback& callback, const std::function<void(bool)>& ready, const HookStop& stop) const override {
    runs.fetch_add(1);
    if (installs.has_value()) {
      ready(*installs);
      if (!*installs) return;
      callback_ = &callback;
    }
    while (!stop.wait_for(std::chrono::milliseconds(50))) {
    }
    callback_ = nullptr;
    stops_seen.fetch_add(1);
  }

  // Calls the running hook's callback with `event` on the calling thread; the
  // test must deliver from one thread only.
  void deliver(const HookEvent& event) const {
    if (const HookCallback* callback = callback_.load()) (*callback)(event);
  }

  mutable std::atomic<int> runs{0};
  mutable std::atomic<int> stops_seen{0};

 private:
  mutable std::atomic<const HookCallback*> callback_{nullptr};
};

}  // namespace kr::platform::fake
