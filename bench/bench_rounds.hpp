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

// The times of `rounds` rounds, each timing `ours()` once and `direct()`
// once, which of the two goes first alternating, so that both see the same
// machine.
struct RoundTimes {
  std::vector<double> ours;
  std::vector<double> direct;
  std::vector<double> ratios;  // ours over direct, per round
};
// `between()`, when given, runs untimed after each of them (to undo what a
// timed call left behind, or to prepare the next one's input).
template <class Ours, class Direct, class Between>
RoundTimes alternating_rounds(int rounds, Ours&& ours, Direct&& direct, Between&& between) {
  RoundTimes times;
  const auto time_ours = [&] {
    times.ours.push_back(seconds_of(ours));
    between();
  };
  const auto time_direct = [&] {
    times.direct.push_back(seconds_of(direct));
    between();
  };
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      time_ours();
      time_direct();
    } else {
      time_direct();
      time_ours();
    }
    times.ratios.push_back(times.ours.back() / times.direct.back());
  }
  return times;
}
template <class Ours, class Direct>
RoundTimes alternating_rounds(int rounds, Ours&& ours, Direct&& direct) {
  return alternating_rounds(rounds, ours, direct, [] {});
}

}  // namespace kr::bench
