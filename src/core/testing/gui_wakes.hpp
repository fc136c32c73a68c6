#pragma once
// The process's GUI wake (core/jobs.hpp) counted for a scope, so that a test
// waits for the wake a job's channel gives instead of polling the job:
//
//   kr::test::GuiWakes wakes;
//   ... start a job ...
//   ASSERT_TRUE(wakes.wait_for_more_than(0));
//
// The wake is set to none again when the scope ends, however the test ends.

#include <chrono>

#include "core/jobs.hpp"
#include "core/testing/watched.hpp"

namespace kr::test {

class GuiWakes {
 public:
  GuiWakes() {
    core::set_gui_wake([this] { count_.change([](int& n) { ++n; }); });
  }
  ~GuiWakes() { core::set_gui_wake(nullptr); }
  GuiWakes(const GuiWakes&) = delete;
  GuiWakes& operator=(const GuiWakes&) = delete;

  // The wakes so far.
  int count() const { return count_.get(); }
  // Waits until more than `seen` wakes came; false when none more came
  // within `limit`.
  bool wait_for_more_than(int seen, std::chrono::milliseconds limit = kEventWaitLimit) {
    return count_.wait_until([seen](int n) { return n > seen; }, limit);
  }

 private:
  Watched<int> count_;
};

}  // namespace kr::test
