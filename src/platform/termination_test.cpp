#include "platform/termination.hpp"

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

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

}  // namespace
}  // namespace kr::platform
