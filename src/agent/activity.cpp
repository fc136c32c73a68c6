#include "agent/activity.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/float_order.hpp"

namespace kr::agent {
namespace {

constexpr double kTypingGapMs = 1500;
constexpr std::size_t kMinimumKeys = 3;
constexpr double kLeadInMs = 200;
constexpr double kLeadOutMs = 400;
constexpr double kIdleGapMs = 2500;
constexpr double kIdleMarginMs = 500;
constexpr double kMinimumIdleMs = 1500;

std::vector<double> sorted_copy(std::span<const double> times) {
  std::vector<double> out(times.begin(), times.end());
  std::stable_sort(out.begin(), out.end(), core::float_total_less);
  return out;
}

std::vector<TypingSection> typing_sections(const std::vector<double>& keys, double end_ms) {
  std::vector<TypingSection> out;
  std::size_t first = 0;
  while (first < keys.size()) {
    std::size_t last = first;
    // A difference that is not a number fails the test and ends the stretch.
    while (last + 1 < keys.size() && keys[last + 1] - keys[last] <= kTypingGapMs) ++last;
    const std::size_t count = last - first + 1;
    if (count >= kMinimumKeys) {
      const double lead_out = keys[last] + kLeadOutMs;
      out.push_back(TypingSection{std::max(keys[first] - kLeadInMs, 0.0),
                                  std::isnan(end_ms) ? lead_out : std::min(lead_out, end_ms),
                                  static_cast<std::uint64_t>(count)});
    }
    first = last + 1;
  }
  return out;
}

std::vector<IdleSection> idle_sections(const std::vector<double>& events, double end_ms) {
  std::vector<IdleSection> out;
  double prev = 0;
  const auto consider = [&](double w) {
    if (w - prev >= kIdleGapMs) {
      const double start = prev > 0 ? prev + kIdleMarginMs : 0;
      const double end = w < end_ms ? w - kIdleMarginMs : end_ms;
      if (end - start >= kMinimumIdleMs) out.push_back(IdleSection{start, end});
    }
    if (!std::isnan(w)) prev = std::max(prev, w);
  };
  for (const double w : events) consider(w);
  consider(end_ms);
  return out;
}

}  // namespace

ActivitySections find_activity_sections(std::span<const double> key_times, std::span<const double> press_times,
                                        std::span<const double> position_times, double recording_end_ms) {
  const std::vector<double> keys = sorted_copy(key_times);
  std::vector<double> presses = sorted_copy(press_times);

  std::vector<double> events;
  events.reserve(keys.size() + presses.size() + position_times.size());
  for (const auto list : {std::span<const double>(keys), std::span<const double>(presses), position_times}) {
    for (const double t : list) {
      if (std::isfinite(t)) events.push_back(t);
    }
  }
  events = sorted_copy(events);

  ActivitySections out;
  out.typing = typing_sections(keys, recording_end_ms);
  out.idle = idle_sections(events, recording_end_ms);
  out.clicks = std::move(presses);
  return out;
}

}  // namespace kr::agent
