#pragma once
// JSON values and the error every JSON reader returns.
//
// Values are nlohmann::ordered_json: objects keep their key order, numbers keep
// their kind (unsigned, signed or float). The text of every JSON file is read
// and written by our own reader and writer (json_reader.hpp, json_writer.hpp):
// never call nlohmann's parse, dump or its throwing accessors in program code.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace kr::core {

using Json = nlohmann::ordered_json;

// A reading error: the message and, when it was found while reading text, the
// 1-based line and column of the fault (line 0 means no position).
struct JsonError {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;

  // The message, followed by " at line L column C" when a position is known.
  std::string display() const;

  friend bool operator==(const JsonError&, const JsonError&) = default;
};

// The maximum nesting of arrays and objects in any JSON text the program
// reads: 127 levels parse, the 128th fails with "recursion limit exceeded".
inline constexpr int kJsonMaxDepth = 128;

}  // namespace kr::core
