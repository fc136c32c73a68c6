#pragma once
// The JSON text writer. The pretty layout is the one every package file uses:
// two spaces of indentation per level, one member or element per line,
// ": " after keys, empty containers as "{}" and "[]", no line break at the end.
// Numbers: integers in plain decimal; a float in the shortest digits that read
// back as the same value, in fixed notation when 1e-5 <= |x| < 1e16 (a whole
// value gets ".0"), otherwise as d[.ddd]e<exp> ("1e16", "2.5e-7"); NaN and
// infinities as null.

#include <string>

#include "core/json/json.hpp"

namespace kr::core {

std::string write_json_pretty(const Json& value);
std::string write_json_compact(const Json& value);

// Appends one value in the compact layout (what `write_json_compact` gives).
void append_json_compact(std::string& out, const Json& value);
// Appends one value in the pretty layout, as if it stood at nesting `depth`.
void append_json_pretty(std::string& out, const Json& value, int depth);
void append_json_string(std::string& out, std::string_view text);
// Appends a float in the number form above.
void append_json_float(std::string& out, double value);

// A finite float as plain decimal digits (never an exponent), shortest
// round-trip digits, ".0" added to a whole number: 1e16 -> "10000000000000000.0".
// NaN and infinities give "NaN", "inf" and "-inf".
std::string format_float_plain(double value);

}  // namespace kr::core
