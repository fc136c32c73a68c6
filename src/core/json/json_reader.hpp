#pragma once
// The JSON text reader: a pull interface for typed readers that must see raw
// keys, repeated keys and positions, and `parse_json` for whole values.
//
// Policy, the same for every JSON text the program reads:
// - numbers keep their token kind: digits without fraction or exponent are
//   unsigned (or signed when negative) 64-bit integers, falling back to a float
//   when they do not fit; "-0" is the float -0.0; everything else is a float,
//   and a float that overflows fails with "number out of range";
// - strings must be valid UTF-8 ("invalid unicode code point") without raw
//   control characters;
// - arrays and objects nest at most 127 levels deep ("recursion limit
//   exceeded" at the 128th);
// - in values built by `read_value`, a key met twice in one object keeps the
//   place of its first occurrence and takes the later value;
// - errors carry the 1-based line and the byte column of the fault.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"

namespace kr::core {

// A number as read from text, in the kind its token names.
struct JsonNumber {
  enum class Kind : std::uint8_t { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  std::uint64_t u = 0;  // when Unsigned
  std::int64_t i = 0;   // when Signed (always negative)
  double f = 0;         // when Float

  // The value as a 64-bit float (integers convert to the nearest float).
  double as_f64() const;
  Json to_json() const;
  // "integer `5`" or "floating point `1.5`", as reading errors describe it.
  std::string describe() const;
};

class JsonReader {
 public:
  enum class Token { Null, False, True, Number, String, Array, Object, End };

  // `text` must stay alive and unchanged while the reader is used.
  explicit JsonReader(std::string_view text, int max_depth = kJsonMaxDepth);

  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  // Skips white space and names the next token without consuming it; End at
  // the end of the text. A character that starts no value fails with
  // "expected value".
  Result<Token, JsonError> peek();

  // Consumes "{" (counting one level of nesting).
  Result<void, JsonError> begin_object();
  // The next member's key of the object being read, with its ":" consumed, or
  // nullopt once the closing "}" has been consumed. The view stays valid until
  // the next call on the reader.
  Result<std::optional<std::string_view>, JsonError> next_key();

  // Consumes "[" (counting one level of nesting).
  Result<void, JsonError> begin_array();
  // True when another element follows (its separator consumed), false once
  // the closing "]" has been consumed.
  Result<bool, JsonError> next_element();

  // Scalars. Each fails with "invalid type: <found>, expected <what>" when the
  // next value is of another kind; <what> is "a string", "a number",
  // "a boolean" or "null".
  Result<std::string_view, JsonError> read_string();  // valid until the next call
  Result<std::string, JsonError> read_string_owned();
  Result<JsonNumber, JsonError> read_number();
  Result<bool, JsonError> read_bool();
  Result<void, JsonError> read_null();
  // Typed numbers: any number for f64 ("f64"); whole numbers in range for the
  // integer kinds ("u32", "u64", "i64": a float is an invalid type, a whole
  // number out of range an invalid value).
  Result<double, JsonError> read_f64();
  Result<std::uint32_t, JsonError> read_u32();
  Result<std::uint64_t, JsonError> read_u64();
  Result<std::int64_t, JsonError> read_i64();
  // Consumes a null when one comes next and says whether it did.
  Result<bool, JsonError> take_null();

  // Reads one complete value of any kind.
  Result<Json, JsonError> read_value();
  // Consumes one complete value without building it; it must be well formed.
  Result<void, JsonError> skip_value();

  // Consumes the next value and returns "invalid type: <found>, expected
  // <expected>" positioned after it (or the error met while consuming it).
  JsonError invalid_type(std::string_view expected);

  // Succeeds when only white space is left; otherwise "trailing characters".
  Result<void, JsonError> finish();

  // Errors positioned at the last consumed character, or at the next one.
  JsonError error_at_last(std::string message) const;
  JsonError error_at_next(std::string message) const;
  JsonError error_at_offset(std::string message, std::size_t offset) const;

  std::size_t offset() const { return pos_; }
  bool at_end() const { return pos_ >= text_.size(); }

  // The text from the reader's position on, for a caller with a faster
  // reading of its own for values of a form it knows; `skip_read(bytes)`
  // then moves the position past the value it read there, which must be a
  // whole value (the reader goes on after it as after any value).
  std::string_view rest() const { return text_.substr(pos_); }
  void skip_read(std::size_t bytes) { pos_ = std::min(pos_ + bytes, text_.size()); }

 private:
  void skip_whitespace();
  Result<void, JsonError> enter(std::size_t bracket_offset);
  // Consumes the opening bracket of a `kind` container; any other value fails
  // expecting `expected`.
  Result<void, JsonError> begin_container(Token kind, std::string_view expected);
  void leave() { ++remaining_depth_; }
  Result<std::string_view, JsonError> scan_string();  // at the opening quote
  Result<JsonNumber, JsonError> scan_number();
  // The next value as a number; any other kind fails expecting `expected`.
  Result<JsonNumber, JsonError> next_number(std::string_view expected);
  Result<void, JsonError> scan_literal(std::string_view word);
  Result<void, JsonError> parse_into(Json& out);
  Result<void, JsonError> skip_any();
  Result<std::string_view, JsonError> unescape_rest(std::size_t start, std::size_t run_end);
  Result<void, JsonError> check_utf8(std::size_t& i);

  std::string_view text_;
  std::size_t pos_ = 0;
  int remaining_depth_;
  // Per nesting level: whether the next member or element is the first one.
  std::array<bool, kJsonMaxDepth + 2> first_{};
  int level_ = 0;
  std::string scratch_;
  // Members and elements of the containers being built, innermost last.
  std::vector<std::pair<std::string, Json>> member_stack_;
  std::vector<Json> element_stack_;
};

// Parses a whole text into one value; only white space may follow it.
// Empty input fails with "EOF while parsing a value".
Result<Json, JsonError> parse_json(std::string_view text);

}  // namespace kr::core
