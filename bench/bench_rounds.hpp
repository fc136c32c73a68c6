#pragma once
// Timing helpers for the benchmarks that set our code against a direct
// baseline in alternating rounds and report medians.

#include <algorithm>
#include <chrono>
#include <vector>

namespace kr::bench {

// The middle value (the upper one of an even count); `values` must not be
// empty.
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The seconds `work()` takes.
template <class F>
double seconds_of(F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace kr::bench
