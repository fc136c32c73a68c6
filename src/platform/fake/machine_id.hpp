#pragma once
// A machine id source for tests: answers a set text (or none) and counts how
// often it was read.

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/machine_id.hpp"

namespace kr::platform {

class FakeMachineIdSource final : public MachineIdSource {
 public:
  explicit FakeMachineIdSource(std::optional<std::string> text, std::chrono::milliseconds delay = {})
      : text_(std::move(text)), delay_(delay) {}

  std::optional<std::string> machine_id_text() const override {
    reads.fetch_add(1);
    if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
    return text_;
  }

  mutable std::atomic<int> reads{0};

 private:
  std::optional<std::string> text_;
  std::chrono::milliseconds delay_;
};

}  // namespace kr::platform
