#include "core/instant.hpp"

#include <chrono>
#include <cstdio>

#include "core/json/read_errors.hpp"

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

// A cursor over the text that reads fixed-width digit groups.
struct Scanner {
  std::string_view text;
  std::size_t pos = 0;
  std::string error;

  bool digits(int count, int& out) {
    out = 0;
    for (int k = 0; k < count; ++k) {
      if (pos >= text.size()) return fail_with("premature end of input");
      const char c = text[pos];
      if (c < '0' || c > '9') return fail_with("input contains invalid characters");
      out = out * 10 + (c - '0');
      ++pos;
    }
    return true;
  }
  bool expect(char c) {
    if (pos >= text.size()) return fail_with("premature end of input");
    if (text[pos] != c) return fail_with("input contains invalid characters");
    ++pos;
    return true;
  }
  bool fail_with(const char* message) {
    error = message;
    return false;
  }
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
  if (!s.digits(4, year) || !s.expect('-') || !s.digits(2, month) || !s.expect('-') ||
      !s.digits(2, day))
    return fail(s.error);
  if (s.pos >= text.size()) return fail(std::string("premature end of input"));
  const char sep = text[s.pos];
  if (sep != 'T' && sep != 't' && sep != ' ') return fail(std::string("input contains invalid characters"));
  ++s.pos;
  if (!s.digits(2, hour) || !s.expect(':') || !s.digits(2, minute) || !s.expect(':') ||
      !s.digits(2, second))
    return fail(s.error);
  std::uint32_t nanos = 0;
  if (s.pos < text.size() && text[s.pos] == '.') {
    ++s.pos;
    int count = 0;
    while (s.pos < text.size() && text[s.pos] >= '0' && text[s.pos] <= '9') {
      if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(text[s.pos] - '0');
      ++count;
      ++s.pos;
    }
    if (count == 0) {
      if (s.pos >= text.size()) return fail(std::string("premature end of input"));
      return fail(std::string("input contains invalid characters"));
    }
    for (int k = count; k < 9; ++k) nanos *= 10;
  }
  if (s.pos >= text.size()) return fail(std::string("premature end of input"));
  std::int64_t offset_seconds = 0;
  const char z = text[s.pos];
  if (z == 'Z' || z == 'z') {
    ++s.pos;
  } else if (z == 'U' || z == 'u') {
    const std::string_view rest = text.substr(s.pos, 3);
    if (rest.size() < 3) return fail(std::string("premature end of input"));
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    if (lower(rest[0]) != 'u' || lower(rest[1]) != 't' || lower(rest[2]) != 'c')
      return fail(std::string("input contains invalid characters"));
    s.pos += 3;
  } else if (z == '+' || z == '-') {
    ++s.pos;
    int oh, om;
    if (!s.digits(2, oh) || !s.expect(':') || !s.digits(2, om)) return fail(s.error);
    if (oh > 23 || om > 59) return fail(std::string("input is out of range"));
    offset_seconds = (oh * 3600 + om * 60) * (z == '-' ? -1 : 1);
  } else {
    return fail(std::string("input contains invalid characters"));
  }
  if (s.pos != text.size()) return fail(std::string("trailing input"));
  if (month < 1 || month > 12 || day < 1 ||
      static_cast<unsigned>(day) > days_in_month(year, static_cast<unsigned>(month)) || hour > 23 ||
      minute > 59 || second > 60)
    return fail(std::string("input is out of range"));
  const std::int64_t days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const std::int64_t local = days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  return Instant{local - offset_seconds, nanos};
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

Result<Instant, JsonError> instant_from_json(const Json& value) {
  const auto* text = value.get_ptr<const std::string*>();
  if (!text) return fail(invalid_type(value, "an RFC 3339 formatted date and time string"));
  auto parsed = parse_rfc3339(*text);
  if (!parsed) return fail(JsonError{std::move(parsed).error()});
  return *parsed;
}

Json instant_to_json(Instant instant) { return Json(format_rfc3339(instant)); }

}  // namespace kr::core
