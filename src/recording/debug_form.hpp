#pragma once
// The debug notation in which the recorder log and the program's logs print
// the recording library's values: records as `Name { field: value, ... }`,
// unit variants as their name, texts quoted with escapes, and floats in the
// shortest form that reads back exactly.

#include <string>
#include <string_view>

namespace kr::recording {

// The shortest decimal that reads back as `value`, with at least one digit
// after the point ("10.0", "0.5"); in exponent form from 1e16 up and below
// 1e-4 other than zero ("1e16", "1.5e-7"). NaN and infinities give "NaN",
// "inf" and "-inf".
std::string debug_float(double value);

// `text` in double quotes, with quotes, backslashes and control characters
// escaped.
std::string debug_quoted(std::string_view text);

}  // namespace kr::recording
