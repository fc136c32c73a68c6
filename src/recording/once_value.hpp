#pragma once
// A process-wide value worked out once, on first use, by whichever thread asks
// first: concurrent first askers wait for that one computation, and later
// reads take no lock. Tests may make it forget, so that the next read works
// it out again.

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

namespace kr::recording {

template <class T>
class OnceValue {
 public:
  explicit OnceValue(std::function<T()> compute) : compute_(std::move(compute)) {}
  OnceValue(const OnceValue&) = delete;
  OnceValue& operator=(const OnceValue&) = delete;

  // The value; the reference stays valid until `forget`.
  const T& get() {
    if (ready_.load(std::memory_order_acquire)) return value_;
    std::lock_guard lock(mutex_);
    if (!ready_.load(std::memory_order_relaxed)) {
      value_ = compute_();
      ready_.store(true, std::memory_order_release);
    }
    return value_;
  }

  // Only for tests, while no other thread reads the value.
  void forget() {
    std::lock_guard lock(mutex_);
    ready_.store(false, std::memory_order_release);
    value_ = T();
  }

 private:
  std::function<T()> compute_;
  std::mutex mutex_;
  std::atomic<bool> ready_{false};
  T value_{};
};

}  // namespace kr::recording
