#pragma once
// Recording markers carried from one package into another: their dates moved
// by a whole number of milliseconds and their identifiers renewed.

#include <cstdint>

#include <string>

#include "core/instant.hpp"
#include "core/json/json.hpp"

namespace kr::project {

// A marker's `date` text: the instant in UTC with exactly three digits of
// milliseconds and "Z" ("2024-05-01T10:01:30.000Z"); a finer part is dropped,
// years outside 0000-9999 carry their sign.
std::string marker_date_text(core::Instant instant);

// `shift_ms` as a whole count of milliseconds: rounded to the nearest, halves
// away from zero; NaN gives 0 and values beyond the 64-bit range its limit.
std::int64_t marker_shift_ms(double shift_ms);

// A marker as it is appended to another package's markers. Any value but an
// object is returned unchanged. In an object, in place:
// - a `date` string that reads as an RFC 3339 date and time becomes that
//   instant plus `shift_ms`, in UTC with exactly three digits of
//   milliseconds ("2024-05-01T10:01:30.000Z"; a finer part is dropped, years
//   outside 0000-9999 carry their sign); a `date` that is no string, does not
//   read, or whose shifted millisecond count would not fit in 64 bits stays
//   as it is;
// - an `id` key, whatever it holds, gets a fresh identifier string.
core::Json shifted_recording_marker(core::Json marker, std::int64_t shift_ms);

}  // namespace kr::project
