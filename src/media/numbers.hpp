#pragma once
// Numbers written into tool arguments. Always locale-independent: the C
// library's printf would write "1,500" under a German locale.

#include <cstdint>
#include <string>

namespace kr::media {

// `value` with exactly `decimals` digits after the point (1.5, 3 gives
// "1.500"), correctly rounded.
std::string decimal_text(double value, int decimals);

// The shortest decimal that reads back as `value`, never with an exponent and
// without a fraction when it is whole (60 gives "60", 30000/1001 gives
// "29.97002997002997").
std::string shortest_decimal_text(double value);

// Seconds with exactly three decimals for a time in milliseconds, as every
// time handed to ffmpeg is written (1500 gives "1.500").
inline std::string seconds_text(double ms) { return decimal_text(ms / 1000.0, 3); }

// `value` taken to the nearest whole number, halves away from zero, held
// inside the signed 64-bit range; not-a-number gives 0.
std::int64_t round_to_int64(double value);

}  // namespace kr::media
