#pragma once
// The ascending total order of 64-bit floats that the editing operations and
// the timeline engine sort times by: -NaN, -inf, ..., -0, +0, ..., +inf, +NaN.
// Unlike `<` it orders every value, so a sort never meets an inconsistent
// comparison.

#include <bit>
#include <cstdint>

namespace kr::core {

// The signed key whose integer order is the total order of `value`.
inline std::int64_t float_order_key(double value) {
  auto bits = std::bit_cast<std::int64_t>(value);
  // Negative floats order backwards as integers: flip all bits but the sign.
  bits ^= static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
  return bits;
}

inline bool float_total_less(double a, double b) { return float_order_key(a) < float_order_key(b); }

}  // namespace kr::core
