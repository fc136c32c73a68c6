#include "platform/termination.hpp"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace kr::platform {
namespace {

using namespace std::chrono_literals;

struct Calls {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;

  void add() {
    {
      std::lock_guard lock(mutex);
      ++count;
    }
    changed.notify_all();
  }
  bool wait_for(int wanted) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return count >= wanted; });
  }
};

void (*handler_of(int signal))(int) {
  struct sigaction action {};
  ::sigaction(signal, nullptr, &action);
  return action.sa_handler;
}

TEST(TerminationWatch, SigtermAndSigintBecomeRequestsUntilTheWatchEnds) {
  ASSERT_EQ(handler_of(SIGTERM), SIG_DFL);
  ASSERT_EQ(handler_of(SIGINT), SIG_DFL);
  Calls calls;
  {
    auto watch = TerminationWatch::start([&] { calls.add(); });
    ASSERT_TRUE(watch) << watch.error().text();
    EXPECT_FALSE((*watch)->take_request());
    auto second = TerminationWatch::start([] {});
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().text(), "The program already watches for requests to end.");

    // The process lives on: each signal is a request, told to the callback.
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(calls.wait_for(1));
    EXPECT_TRUE((*watch)->take_request());
    EXPECT_FALSE((*watch)->take_request()) << "taken";
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_TRUE(calls.wait_for(2));
    EXPECT_TRUE((*watch)->take_request());
  }
  EXPECT_EQ(handler_of(SIGTERM), SIG_DFL) << "the default action is back";
  EXPECT_EQ(handler_of(SIGINT), SIG_DFL);
  auto again = TerminationWatch::start([] {});
  EXPECT_TRUE(again) << "a new watch may start once the old one ended";
}

// In a child process (the test's death-test child): a watch whose watchdog
// wants an answer within 200 ms and the end within 400 ms, a SIGTERM, then
// `answer` (take the request or not) and `end_after` before the child ends
// by itself with status 0. The watchdog ends it sooner with 143.
[[noreturn]] void ask_to_end(bool answer, std::chrono::milliseconds end_after) {
  auto watch = TerminationWatch::start([] {}, TerminationWatch::EndLimits{200ms, 400ms});
  if (!watch) ::_exit(2);
  ::raise(SIGTERM);
  const auto asked = std::chrono::steady_clock::now();
  while (answer && !(*watch)->take_request()) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_until(asked + end_after);
  ::_exit(0);
}

TEST(TerminationWatchDeathTest, TheWatchdogEndsAProgramThatDoesNotAnswerOrEndInTime) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Not answered: ended at 200 ms, long before the child's own end.
  EXPECT_EXIT(ask_to_end(false, 5s), ::testing::ExitedWithCode(143), "the program did not answer in time");
  // Answered, but still running at 400 ms.
  EXPECT_EXIT(ask_to_end(true, 5s), ::testing::ExitedWithCode(143), "the program had not ended in time");
  // Answered and ended in time: its own status.
  EXPECT_EXIT(ask_to_end(true, 50ms), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kr::platform
