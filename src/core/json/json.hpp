#pragma once
// JSON values, with the error every JSON reader returns (json_error.hpp).
//
// Values are nlohmann::ordered_json (`kr::core::Json`, which json_fwd.hpp
// names for headers that only declare with it): objects keep their key order,
// numbers keep their kind (unsigned, signed or float). The text of every JSON
// file is read and written by our own reader and writer (json_reader.hpp,
// json_writer.hpp): never call nlohmann's parse, dump or its throwing
// accessors in program code.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/json/json_error.hpp"
#include "core/json/json_fwd.hpp"

namespace kr::core {

// The maximum nesting of arrays and objects in any JSON text the program
// reads: 127 levels parse, the 128th fails with "recursion limit exceeded".
inline constexpr int kJsonMaxDepth = 128;

}  // namespace kr::core
