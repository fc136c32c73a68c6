#pragma once
// The number text of the timeline's item labels.

#include <string>

namespace kr::app {

// `x` as a label number: a whole number when `x` lies within 1e-9 of one
// (written without decimals, saturating at the 64-bit integer range; a value
// that is not a number gives "0"), else `x` with two decimals (rounded to
// nearest) less its trailing zeros and point. So 2.999 -> "3", 1.333 ->
// "1.33", -1.25 -> "-1.25", 0.999 -> "1", 1e20 -> "9223372036854775807".
// A value that rounds to zero is "0", never "-0".
std::string format_number_trimmed(double x);

}  // namespace kr::app
