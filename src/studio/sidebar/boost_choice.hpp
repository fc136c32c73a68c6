#pragma once
// The loudness boost of one clip as a row of chips.

#include <optional>

namespace kr::studio {

// The heading "Boost", the chips "Off", "+6 dB", "+12 dB" and "+18 dB" (the
// one within 0.5 dB of `boost_db` lit, none when no chip is that close) and
// the explanation under them. Gives the boost of a clicked chip other than
// the lit one.
std::optional<double> boost_choice(double boost_db);

}  // namespace kr::studio
