#include "app/recorder/starting_take.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/testing/watched.hpp"

namespace kr::app {
namespace {

// Steps that record how far they got.
struct Steps {
  kr::test::Watched<int> reached;  // 1 open, 2 ready, 3 begin, 4 begun
  std::atomic<int> cancels{0};
  std::optional<std::string> ready_error;

  TakeStartSteps make() {
    TakeStartSteps steps;
    steps.open = [this]() -> Result<OwnedTake> {
      reached.change([](int& n) { n = 1; });
      return OwnedTake{};
    };
    steps.ready = [this](OwnedTake&, std::shared_ptr<recording::CameraRecorder>) -> Result<void> {
      reached.change([](int& n) { n = 2; });
      if (ready_error) return tl::unexpected(Error{*ready_error});
      return {};
    };
    steps.begin = [this](OwnedTake&) -> Result<void> {
      reached.change([](int& n) { n = 3; });
      return {};
    };
    steps.cancel = [this](OwnedTake) { ++cancels; };
    return steps;
  }
};

// Polls until `done` holds, at most the overall wait limit.
template <class Done>
bool poll_until(const Done& done) {
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool wait_answer(StartingTake& take) {
  return poll_until([&] { return take.poll(); });
}

TEST(StartingTake, RunsItsStepsAsTheOwnerLetsItAndAnswersWithTheTake) {
  Steps steps;
  StartingTake take = spawn_start_take(steps.make());
  ASSERT_TRUE(steps.reached.wait_until([](int n) { return n >= 1; }));
  EXPECT_FALSE(take.ready()) << "ready before it had the camera";
  take.give_camera(nullptr);
  ASSERT_TRUE(steps.reached.wait_until([](int n) { return n >= 2; }));
  EXPECT_TRUE(poll_until([&] { return take.ready(); }));
  EXPECT_FALSE(take.poll());
  EXPECT_EQ(steps.reached.get(), 2) << "began before it was let";
  take.begin();
  ASSERT_TRUE(wait_answer(take));
  EXPECT_EQ(steps.reached.get(), 3);
  EXPECT_TRUE(take.take_answer().has_value());
  EXPECT_EQ(steps.cancels.load(), 0);
}

// A cancel before the answer stops the start where it is; one after it, not
// yet looked at, stops the take the answer carries.
TEST(StartingTake, ACancelAtAnyPointLeavesNothingRunning) {
  struct Case {
    const char* what;
    int stage;  // 1 opened, 2 ready, 4 answered
    int cancels;
  };
  const Case cases[] = {{"waiting for the camera", 1, 0}, {"waiting to begin", 2, 0}, {"answered", 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Steps steps;
    StartingTake take = spawn_start_take(steps.make());
    ASSERT_TRUE(steps.reached.wait_until([](int n) { return n >= 1; }));
    if (c.stage >= 2) {
      take.give_camera(nullptr);
      ASSERT_TRUE(steps.reached.wait_until([](int n) { return n >= 2; }));
    }
    if (c.stage >= 4) {
      take.begin();
      ASSERT_TRUE(wait_answer(take));
    }
    StoppingTake stopping = std::move(take).cancel();
    stopping.wait();
    ASSERT_TRUE(stopping.stopped());
    EXPECT_FALSE(stopping.stopped()->failure);
    EXPECT_EQ(steps.reached.get(), c.stage >= 4 ? 3 : c.stage) << "a cancelled take began";
    EXPECT_EQ(steps.cancels.load(), c.cancels);
  }
}

TEST(StartingTake, AFailedStepIsTheAnswer) {
  Steps steps;
  steps.ready_error = "starting the recorder: audio: microphone not found: usb";
  StartingTake take = spawn_start_take(steps.make());
  take.give_camera(nullptr);
  ASSERT_TRUE(wait_answer(take));
  const auto answer = take.take_answer();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text(), *steps.ready_error);
  EXPECT_EQ(steps.reached.get(), 2);
}

}  // namespace
}  // namespace kr::app
