#pragma once
// Base64 in its standard form (alphabet A-Z a-z 0-9 + /, "=" padding), on
// libcrypto: the text that backend requests and replies carry audio and
// images in.

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace kr::core {

// The Base64 text of `bytes`, padded with "=" to a multiple of 4 characters;
// no line breaks.
std::string base64_encode(std::string_view bytes);

// The bytes a Base64 text stands for. Strict: the text's length must be a
// multiple of 4, it holds only the 64 alphabet characters and at most two
// "=" at its very end, and the bits that padding leaves over are zero, so
// every byte string has exactly one accepted text. Anything else (white
// space and line breaks included) fails with a sentence naming the fault:
// "The Base64 text is not a multiple of 4 characters long.", "The Base64
// text holds a character outside its alphabet at position N.", "The Base64
// text has padding before its end.", "The Base64 text has bits left over
// after its last byte." (positions count from 0).
Result<std::string> base64_decode(std::string_view text);

}  // namespace kr::core
