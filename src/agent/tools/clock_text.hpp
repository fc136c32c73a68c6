#pragma once
// The one way the agent's tools write a time for the model to read.

#include <span>
#include <string>

#include "core/json/json.hpp"

namespace kr::agent {

// Minutes, ":", and seconds with one decimal padded with zeros to four
// characters, after rounding to tenths of a second (halves away from zero):
// 0 -> "0:00.0", 65,250 -> "1:05.3", 59,950 -> "1:00.0", 3,600,000 ->
// "60:00.0" (minutes never roll over into hours). A negative time, or one
// that is not finite, is written as 0.
std::string format_clock_ms(double ms);

// The clock texts of `times_ms` as a JSON array of strings, in order.
core::Json format_clock_list(std::span<const double> times_ms);

// "1:05.3 is not on the timeline" (the item tools).
std::string format_items_time_note(double ms);

// "there is no cut at 1:05.3; use a clip's startMs from get_project" (the
// layer tools).
std::string format_layers_time_note(double ms);

}  // namespace kr::agent
