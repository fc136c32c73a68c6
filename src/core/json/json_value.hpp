#pragma once
// Helpers over JSON values that the file formats rely on.

#include <string_view>

#include "core/json/json.hpp"

namespace kr::core {

// Rewrites `value` in place: every float without a fraction whose magnitude
// is below 2^53 becomes an integer (unsigned when >= 0, signed when negative;
// -0.0 becomes 0). Other numbers, and all other values, stay as they are.
void integerize_json_numbers(Json& value);

// True when the dotted `path` leads to a value inside `value` that is not
// null. A segment steps into an object by exact key or into an array by an
// unsigned decimal index (a leading "+" allowed) below its length.
bool json_path_is_set(const Json& value, std::string_view path);

// The member `key` of `value` when `value` is an object holding it; none
// otherwise (every value that is not an object has no members). The
// pointer stays valid while `value` is not changed.
const Json* json_member(const Json& value, std::string_view key);
Json* json_member(Json& value, std::string_view key);

// Equality that also compares number kinds (1 is not 1.0) and object key
// order; nlohmann's == treats 1 and 1.0 as equal.
bool json_identical(const Json& a, const Json& b);

// Short kind names for diagnostics: "null", "boolean", "integer", "float",
// "string", "array", "object".
std::string_view json_kind_name(const Json& value);

}  // namespace kr::core
