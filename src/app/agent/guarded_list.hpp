#pragma once
// A list that several calls share and change under one lock: the agent
// host's last photo search, the tracks it may use, the motion measurements
// of the process.
//
// A change that throws part-way (out of memory) may leave the list half
// updated, so the list is then marked broken: that call and every later one
// answer "busy" instead of using it. No exception leaves `with`.

#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "agent/text_result.hpp"

namespace kr::app {

// What a call on a broken list answers.
inline constexpr std::string_view kBrokenListMessage = "busy";

template <class T>
class GuardedList {
 public:
  GuardedList() = default;
  explicit GuardedList(std::vector<T> items) : items_(std::move(items)) {}
  GuardedList(const GuardedList&) = delete;
  GuardedList& operator=(const GuardedList&) = delete;

  // Runs `use(std::vector<T>&)` under the lock and gives what it returns
  // (a value of any type, `void` included), or "busy" when the list is
  // broken or `use` throws (which breaks it). Keep `use` short: the lock is
  // held while it runs.
  template <class Use>
  auto with(Use&& use) -> agent::TextResult<std::invoke_result_t<Use&, std::vector<T>&>> {
    using R = std::invoke_result_t<Use&, std::vector<T>&>;
    std::lock_guard lock(mutex_);
    if (broken_) return fail(std::string(kBrokenListMessage));
    try {
      if constexpr (std::is_void_v<R>) {
        use(items_);
        return {};
      } else {
        return use(items_);
      }
    } catch (...) {
      broken_ = true;
      return fail(std::string(kBrokenListMessage));
    }
  }

  // A copy of the first item for which `matches(item)` holds, taken under the
  // lock; none when no item does; "busy" as `with`.
  template <class Matches>
  agent::TextResult<std::optional<T>> copy_first(Matches&& matches) {
    return with([&](std::vector<T>& items) -> std::optional<T> {
      for (const T& item : items) {
        if (matches(item)) return item;
      }
      return std::nullopt;
    });
  }

 private:
  std::mutex mutex_;
  std::vector<T> items_;
  bool broken_ = false;
};

}  // namespace kr::app
