#pragma once
// Instants in UTC with nanosecond precision, and their RFC 3339 text.
//
// An instant is held as whole seconds since 1970-01-01T00:00:00Z plus
// nanoseconds, so every four-digit year (and the years an offset pushes just
// beyond them) is represented without overflow.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/json_error.hpp"
#include "core/json/json_fwd.hpp"
#include "core/result.hpp"

namespace kr::core {

struct Instant {
  std::int64_t seconds = 0;  // since the Unix epoch, may be negative
  std::uint32_t nanos = 0;   // 0 .. 999'999'999

  static Instant now();
  static Instant from_unix_ms(std::int64_t ms);
  // Whole milliseconds since the epoch, rounded toward negative infinity.
  std::int64_t unix_ms() const;

  friend auto operator<=>(const Instant&, const Instant&) = default;
};

// Reads an RFC 3339 date and time, leniently:
//   YYYY-MM-DD, then "T", "t" or a space, then hh:mm:ss with an optional
//   fraction of any number of digits (digits past the ninth are dropped),
//   optional white space, then the zone: "Z"/"z", "UTC" in any letter case,
//   or a sign ("+", "-" or the minus sign U+2212), two digits of hours, any
//   run of colons and white space, and two digits of minutes (never left
//   out); then only white space. White space is any White_Space character.
// The result is in UTC (the offset is subtracted and not kept). A leap second
// (:60) counts as the next second. Only instants whose UTC year lies in
// 0000-9999 read, so every instant read is written back by format_rfc3339
// with four digits of year, which this reader takes again: a local time that
// an offset moves out of those years (9999-12-31T23:59:59-05:00,
// 0000-01-01T00:00:00+01:00) is out of range. The error is one of these texts:
//   "input is out of range"      a field outside its range (month 13, hour 24,
//                                offset minutes 60, an offset of 24 hours), or
//                                an instant outside the years 0000-9999 in UTC
//   "no possible date and time matching input"   a day the month lacks (02-30)
//   "input contains invalid characters"          another character where a
//                                digit, separator or zone must stand
//   "premature end of input"     the text ends early (no zone, say)
//   "trailing input"             more than white space after the zone
// Faults are reported in the order of the text; a day the month lacks, then
// an instant outside the four-digit years, only once the whole text has read.
Result<Instant, std::string> parse_rfc3339(std::string_view text);

// The instant in UTC: YYYY-MM-DDThh:mm:ss, then "." with 3, 6 or 9 digits when
// the nanoseconds are not zero (the fewest that hold them exactly), then "Z".
// Years outside 0000-9999 are written with a sign ("+10000", "-0001").
std::string format_rfc3339(Instant instant);

// A date field of a document: a string in RFC 3339 form. Anything else fails
// with "invalid type: <found>, expected an RFC 3339 formatted date and time
// string"; a string that does not parse fails with the parser's description.
Result<Instant, JsonError> deserialize_instant(const Json& value);
Json serialize_instant(Instant instant);

// Calendar helpers shared by the date code: days since the epoch of a civil
// date and back (proleptic Gregorian calendar).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day);

}  // namespace kr::core
