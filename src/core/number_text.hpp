#pragma once
// How factors and shares are written for people to read: speeds and zoom
// levels in labels, notices and the agent's answers, volumes in menus.

#include <cstdint>
#include <string>

namespace kr::core {

// The shortest decimal text that reads back as exactly `factor`, without
// exponent and without a trailing point or zero: 2 -> "2", 1.5 -> "1.5",
// 0.25 -> "0.25", 1e20 -> "100000000000000000000". A value that is not
// finite is written "nan", "inf" or "-inf".
std::string format_factor(double factor);

// `format_factor` followed by the multiplication sign: 0.75 -> "0.75×".
std::string format_times(double factor);

// `share` x 100 rounded to a whole number (halves away from zero), followed
// by "%": 0.25 -> "25%", 1.5 -> "150%". A share that is not finite gives
// "0%"; one beyond the 64-bit integer range gives that range's limit.
std::string format_whole_percent(double share);

// A time of `ms` milliseconds as minutes and seconds with hundredths, the
// minutes padded with zeros to `minute_digits` digits: 65,250 with 2 ->
// "01:05.25", with 1 -> "1:05.25". The time is rounded to hundredths before
// the minutes are taken (59,999 -> "01:00.00"); negative times and ones that
// are no number read as 0; the minutes stop at 4294967295.
std::string format_minutes_seconds(double ms, int minute_digits);

// `value` truncated to a 64-bit integer, saturating: values beyond the range
// (infinities included) give its limit, a value that is not a number 0.
std::int64_t saturated_int64(double value);

}  // namespace kr::core
