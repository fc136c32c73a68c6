#pragma once
// JSON Pointer lookup (RFC 6901), the addressing of the agent's view of a
// project: "/config/cursor/size" names the member "size" of the member
// "cursor" of the member "config" of the whole document.

#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace kr::core {

// One reference token with its escapes undone: every "~1" becomes "/", then
// every "~0" becomes "~" (so "~01" is "~1"). A "~" before any other character
// stays as it is.
std::string decode_json_pointer_token(std::string_view token);

// The value that `pointer` names inside `document`, or null when it names
// nothing:
// - the empty pointer names the whole document;
// - any other pointer must begin with "/" (else nothing); it is split at
//   every "/" and each token decoded as above;
// - a token selects the member of an object by its exact name, or the element
//   of an array by its index: decimal digits only, without sign or leading
//   zero ("0" itself is allowed), below the array's length ("-", "01", "+1"
//   and an index equal to the length name nothing);
// - a token applied to a string, number, boolean or null names nothing.
// The result points into `document` and lives as long as it does unchanged.
const Json* json_pointer_find(const Json& document, std::string_view pointer);
Json* json_pointer_find(Json& document, std::string_view pointer);

}  // namespace kr::core
