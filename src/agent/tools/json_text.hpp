#pragma once
// Compact JSON text written as it is built, for tool results too large to
// build as a JSON value first (the project overview has some 20,000 values).
//
// The text is byte for byte what core::write_json_compact writes for the same
// value: the same string escapes and number forms (floats in their shortest
// digits, a whole one with ".0"; a float that is not finite as null).
//
//   JsonText out;
//   out.begin_object();
//   out.key("id").string("z1");
//   out.key("startMs").number(1000);
//   out.end_object();
//   std::string text = out.take();  // {"id":"z1","startMs":1000.0}
//
// The caller keeps the structure balanced and gives every member of an
// object a key; nothing is checked.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace kr::agent {

class JsonText {
 public:
  JsonText& begin_object();
  JsonText& end_object();
  JsonText& begin_array();
  JsonText& end_array();
  // The next member's key; its value follows. `name` is one of the program's
  // own member names, plain ASCII without quotes, backslashes or control
  // characters, so it is written as it stands.
  JsonText& key(std::string_view name);

  JsonText& string(std::string_view text);
  // A floating-point number; null when not finite.
  JsonText& number(double value);
  // A time of the project overview: `ms` rounded to a tenth of a
  // millisecond (round(ms x 10) / 10, halves away from zero: 1234.56 ->
  // 1234.6, -0.04 -> 0.0), written as number() writes the rounded value;
  // null when not finite.
  JsonText& tenths(double ms);
  JsonText& count(std::uint64_t value);
  JsonText& boolean(bool value);
  JsonText& null();
  // Any JSON value, compact.
  JsonText& value(const core::Json& value);

  // Room for `bytes` of text without growing.
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  // The text written so far; the writer is left empty.
  std::string take();

 private:
  void separate();

  std::string out_;
  bool after_value_ = false;
};

// The value of a text JsonText wrote (with the program's JSON reader, so
// counts stay integers and floats floats); null for a text that does not read,
// which the writer never gives.
core::Json json_text_value(std::string_view text);

}  // namespace kr::agent
