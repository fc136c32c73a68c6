#include "recording/debug_form.hpp"

#include <charconv>
#include <cmath>

#include "core/json/json_writer.hpp"
#include "core/json/read_errors.hpp"

namespace kr::recording {

std::string debug_float(double value) {
  const double magnitude = std::fabs(value);
  if (!std::isfinite(value) || (magnitude >= 1e-4 && magnitude < 1e16) || value == 0)
    return core::format_float_plain(value);
  // Shortest digits in scientific form: "1.5e-07" from the library; written
  // here without the exponent's plus sign and leading zeros.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = text.find('e');
  std::string out(text.substr(0, e));
  out += 'e';
  std::string_view exponent = text.substr(e + 1);
  if (exponent.starts_with('-')) {
    out += '-';
    exponent.remove_prefix(1);
  } else if (exponent.starts_with('+')) {
    exponent.remove_prefix(1);
  }
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  out += exponent;
  return out;
}

std::string debug_quoted(std::string_view text) {
  // The reading errors describe a string found as `string "<escaped>"`: the
  // same escaping, without the word.
  static constexpr std::string_view kWord = "string ";
  return core::describe_string(text).substr(kWord.size());
}

}  // namespace kr::recording
