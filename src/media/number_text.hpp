#pragma once
// Numbers written into tool arguments, filter graphs and metadata files.
// Every form here is locale-independent: the decimal point is always ".",
// and nothing groups digits.

#include <cstdint>
#include <string>

namespace kr::media {

// The shortest decimal that reads back as the same double (30 gives "30",
// 30000.0 / 1001 gives "29.97002997002997").
std::string shortest_decimal(double value);

// `value` with exactly `decimals` digits after the point, rounded to the
// nearest ("0.6" with 4 decimals gives "0.6000").
std::string fixed_decimals(double value, int decimals);

// Milliseconds as seconds with exactly three decimals, as times are handed
// to ffmpeg (12345.6789 gives "12.346").
std::string seconds_text(double ms);

// `value` taken to the nearest whole number, halves away from zero, held
// inside the signed 64-bit range; not-a-number gives 0.
std::int64_t round_to_int64(double value);

}  // namespace kr::media
