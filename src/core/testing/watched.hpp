#pragma once
// State that callbacks on other threads change and a test waits on. Every
// change wakes the waiting test, which looks at the state again, so a test
// waits for the event it needs (a buffer of sound, a reported key, an error)
// instead of sleeping and polling; a deadline bounds every wait.
//
//   kr::test::Watched<std::vector<std::string>> seen;
//   request.on_event = [&](const Event& e) { seen.change([&](auto& list) { list.push_back(name(e)); }); };
//   ASSERT_TRUE(seen.wait_until([](const auto& list) { return list.size() >= 3; }));
//   EXPECT_EQ(seen.get(), expected);

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace kr::test {

// How long a test waits for an event it needs before it gives up: an overall
// limit for a machine far busier than a whole test run makes it. A test waits
// on the event itself, so a run that works never waits this long; only a
// fault does. A wait for something that must not happen takes a limit of its
// own.
inline constexpr std::chrono::milliseconds kEventWaitLimit = std::chrono::seconds(60);

template <class T>
class Watched {
 public:
  Watched() = default;
  explicit Watched(T initial) : value_(std::move(initial)) {}
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;

  // Calls `change(T&)` under the lock, then wakes every waiter.
  template <class Change>
  void change(Change&& change) {
    {
      std::lock_guard lock(mutex_);
      std::forward<Change>(change)(value_);
    }
    changed_.notify_all();
  }

  // Waits until `condition(const T&)` holds, looking again after every
  // change; false when it still does not hold after `limit`.
  template <class Condition>
  bool wait_until(Condition&& condition, std::chrono::milliseconds limit = kEventWaitLimit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return condition(std::as_const(value_)); });
  }

  // What `read(const T&)` gives, under the lock.
  template <class Read>
  auto read(Read&& read) const {
    std::lock_guard lock(mutex_);
    return std::forward<Read>(read)(value_);
  }

  // A copy of the state.
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  T value_{};
};

}  // namespace kr::test
