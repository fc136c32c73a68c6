#include "core/instant.hpp"

#include <chrono>
#include <cstdio>

#include "core/json/json.hpp"
#include "core/json/read_errors.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"

namespace kr::core {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// The instants whose UTC year has four digits: 0000-01-01T00:00:00Z to
// 9999-12-31T23:59:59.999999999Z.
constexpr Instant kEarliestWritten{-62167219200, 0};
constexpr Instant kLatestWritten{253402300799, 999'999'999};

// The fault texts of the date parser.
constexpr const char* kOutOfRange = "input is out of range";
constexpr const char* kImpossible = "no possible date and time matching input";
constexpr const char* kInvalid = "input contains invalid characters";
constexpr const char* kTooShort = "premature end of input";
constexpr const char* kTrailing = "trailing input";

// A cursor over the text that reads fixed-width digit groups. The first fault
// met is kept in `error`.
struct Scanner {
  std::string_view text;
  std::size_t pos = 0;
  const char* error = nullptr;

  bool at_end() const { return pos >= text.size(); }
  bool fail_with(const char* message) {
    error = message;
    return false;
  }
  // `count` digits whose value must lie in min..max.
  bool number(int count, int min, int max, int& out) {
    out = 0;
    for (int k = 0; k < count; ++k) {
      if (at_end()) return fail_with(kTooShort);
      const char c = text[pos];
      if (c < '0' || c > '9') return fail_with(kInvalid);
      out = out * 10 + (c - '0');
      ++pos;
    }
    return out >= min && out <= max ? true : fail_with(kOutOfRange);
  }
  bool expect(char c) {
    if (at_end()) return fail_with(kTooShort);
    if (text[pos] != c) return fail_with(kInvalid);
    ++pos;
    return true;
  }
  // Moves past any run of White_Space characters (and colons, when asked).
  void skip_white_space(bool colons_too = false) {
    while (!at_end()) {
      if (colons_too && text[pos] == ':') {
        ++pos;
        continue;
      }
      std::size_t next = pos;
      if (!is_unicode_white_space(next_code_point(text, next))) return;
      pos = next;
    }
  }
  // The separator of date and time: "T", "t" or a space.
  bool separator() {
    if (at_end()) return fail_with(kTooShort);
    const char c = text[pos];
    if (c != 'T' && c != 't' && c != ' ') return fail_with(kInvalid);
    ++pos;
    return true;
  }
  // Moves past the text `word` (ASCII, compared without regard to case).
  bool word(std::string_view lower) {
    for (char w : lower) {
      if (at_end()) return fail_with(kTooShort);
      if (ascii_lower(text[pos]) != w) return fail_with(kInvalid);
      ++pos;
    }
    return true;
  }
  // An optional "." and digits; gives the nanoseconds they hold.
  bool fraction(std::uint32_t& nanos) {
    nanos = 0;
    if (at_end() || text[pos] != '.') return true;
    ++pos;
    int count = 0;
    for (; !at_end() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++count) {
      if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(text[pos] - '0');
    }
    if (count == 0) return fail_with(at_end() ? kTooShort : kInvalid);
    for (; count < 9; ++count) nanos *= 10;
    return true;
  }
  // Optional white space, then the zone: "Z", "UTC" or a signed offset;
  // gives the offset in seconds.
  bool offset(std::int64_t& seconds) {
    seconds = 0;
    skip_white_space();
    if (at_end()) return fail_with(kTooShort);
    const char c = text[pos];
    if (c == 'Z' || c == 'z') {
      ++pos;
      return true;
    }
    if (c == 'U' || c == 'u') return word("utc");
    int sign = 0;
    if (c == '+' || c == '-') {
      sign = c == '-' ? -1 : 1;
      ++pos;
    } else if (text.substr(pos).starts_with(kMinusSign)) {
      sign = -1;
      pos += kMinusSign.size();
    } else {
      return fail_with(kInvalid);
    }
    int hours, minutes;
    if (!number(2, 0, 23, hours)) return false;
    skip_white_space(/*colons_too=*/true);
    if (!number(2, 0, 59, minutes)) return false;
    seconds = sign * (hours * 3600 + minutes * 60);
    return true;
  }
  static constexpr std::string_view kMinusSign = "\xE2\x88\x92";  // U+2212
};

}  // namespace

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = floor_div(y, 400);
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& year, unsigned& month, unsigned& day) {
  z += 719468;
  const std::int64_t era = floor_div(z, 146097);
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = y + (month <= 2);
}

Instant Instant::now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return Instant{floor_div(ns, 1'000'000'000),
                 static_cast<std::uint32_t>(ns - floor_div(ns, 1'000'000'000) * 1'000'000'000)};
}

Instant Instant::from_unix_ms(std::int64_t ms) {
  const std::int64_t s = floor_div(ms, 1000);
  return Instant{s, static_cast<std::uint32_t>((ms - s * 1000) * 1'000'000)};
}

std::int64_t Instant::unix_ms() const { return seconds * 1000 + nanos / 1'000'000; }

Result<Instant, std::string> parse_rfc3339(std::string_view text) {
  Scanner s{text};
  int year, month, day, hour, minute, second;
  std::uint32_t nanos = 0;
  std::int64_t offset_seconds = 0;
  const bool read = s.number(4, 0, 9999, year) && s.expect('-') && s.number(2, 1, 12, month) &&
                    s.expect('-') && s.number(2, 1, 31, day) && s.separator() &&
                    s.number(2, 0, 23, hour) && s.expect(':') && s.number(2, 0, 59, minute) &&
                    s.expect(':') && s.number(2, 0, 60, second) && s.fraction(nanos) &&
                    s.offset(offset_seconds);
  if (!read) return fail(std::string(s.error));
  s.skip_white_space();
  if (!s.at_end()) return fail(std::string(kTrailing));
  if (static_cast<unsigned>(day) > days_in_month(year, static_cast<unsigned>(month)))
    return fail(std::string(kImpossible));
  const std::int64_t days =
      days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const std::int64_t local = days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  const Instant instant{local - offset_seconds, nanos};
  // Only the instants that format_rfc3339 writes with a four-digit year: a
  // text the writer could not give back unchanged in form never reads.
  if (instant < kEarliestWritten || instant > kLatestWritten) return fail(std::string(kOutOfRange));
  return instant;
}

std::string format_rfc3339(Instant instant) {
  const std::int64_t days = floor_div(instant.seconds, kSecondsPerDay);
  const std::int64_t secs = instant.seconds - days * kSecondsPerDay;
  std::int64_t year;
  unsigned month, day;
  civil_from_days(days, year, month, day);
  char buf[64];
  int n;
  if (year >= 0 && year <= 9999)
    n = std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(year));
  else if (year > 9999)
    n = std::snprintf(buf, sizeof buf, "+%lld", static_cast<long long>(year));
  else
    n = std::snprintf(buf, sizeof buf, "-%04lld", static_cast<long long>(-year));
  std::string out(buf, static_cast<std::size_t>(n));
  n = std::snprintf(buf, sizeof buf, "-%02u-%02uT%02lld:%02lld:%02lld", month, day,
                    static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                    static_cast<long long>(secs % 60));
  out.append(buf, static_cast<std::size_t>(n));
  const std::uint32_t ns = instant.nanos;
  if (ns != 0) {
    if (ns % 1'000'000 == 0) n = std::snprintf(buf, sizeof buf, ".%03u", ns / 1'000'000);
    else if (ns % 1000 == 0) n = std::snprintf(buf, sizeof buf, ".%06u", ns / 1000);
    else n = std::snprintf(buf, sizeof buf, ".%09u", ns);
    out.append(buf, static_cast<std::size_t>(n));
  }
  out.push_back('Z');
  return out;
}

Result<Instant, JsonError> deserialize_instant(const Json& value) {
  const auto* text = value.get_ptr<const std::string*>();
  if (!text) return fail(invalid_type(value, "an RFC 3339 formatted date and time string"));
  auto parsed = parse_rfc3339(*text);
  if (!parsed) return fail(JsonError{std::move(parsed).error()});
  return *parsed;
}

Json serialize_instant(Instant instant) { return Json(format_rfc3339(instant)); }

}  // namespace kr::core
