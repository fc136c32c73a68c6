#pragma once
// The message forms of every reading error of the document model:
//   invalid type: <found>, expected <what>
//   invalid value: <found>, expected <what>
//   invalid length <n>, expected <what>
//   missing field `<key>`          duplicate field `<key>`
//   unknown variant `<name>`, expected one of `a`, `b`, `c`
// <found> names the offending value: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"text\"", "sequence" or "map".

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "core/json/json_error.hpp"
#include "core/json/json_fwd.hpp"

namespace kr::core {

inline constexpr std::string_view kFewerElements = "fewer elements in array";

// The <found> text for a value.
std::string describe_value(const Json& value);
// "floating point `1.5`": the number in the writer's form (shortest digits,
// ".0" added to a whole number, an exponent from 1e16 up and below 1e-5:
// "48.0", "1e16", "1.5e-7"); NaN and infinities as "NaN", "inf", "-inf".
std::string describe_float(double value);
// "string \"...\"" with the text escaped as a debug form: a backslash before
// quotes and backslashes; tab, carriage return, line feed and NUL as \t, \r,
// \n and \0; other characters that do not print (controls, format
// characters, separators other than the space, private use, unassigned) and
// combining marks as \u{hex} ("\u{7f}", "\u{200b}", "\u{301}"); everything
// else as it stands.
std::string describe_string(std::string_view text);

JsonError invalid_type(const Json& found, std::string_view expected);
JsonError invalid_type_found(std::string_view found, std::string_view expected);
JsonError invalid_value(std::string_view found, std::string_view expected);
JsonError invalid_length(std::size_t count, std::string_view expected);
JsonError missing_field(std::string_view key);
JsonError duplicate_field(std::string_view key);
// "unknown variant `x`, expected one of `a`, `b`, `c`" (two names: "`a` or
// `b`"; one: "`a`"; none: "there are no variants").
JsonError unknown_variant(std::string_view name, std::span<const std::string_view> names);
JsonError unknown_variant(std::string_view name, std::initializer_list<std::string_view> names);

// "struct Name" and "struct Name with N elements" (" element" for one).
std::string struct_expected(std::string_view name);
std::string struct_with_elements(std::string_view name, std::size_t count);

}  // namespace kr::core
