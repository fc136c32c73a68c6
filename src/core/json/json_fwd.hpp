#pragma once
// The JSON value type declared without the JSON library's definitions, for
// headers that only name it in declarations (a parameter, a return type, a
// reference member). Files that make, read or copy values include json.hpp.

#include <nlohmann/json_fwd.hpp>

namespace kr::core {

using Json = nlohmann::ordered_json;

}  // namespace kr::core
