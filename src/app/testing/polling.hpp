#pragma once
// Waiting in tests for a job that the code under test polls once per frame.

#include <chrono>
#include <thread>

namespace kr::app::testing {

// Calls `pending()` every few milliseconds while it returns true, for at
// most `limit`; true when it stopped being pending in time.
template <class Pending>
bool poll_while(Pending&& pending, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (pending()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace kr::app::testing
