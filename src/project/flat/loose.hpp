#pragma once
// Reading the loosely typed values of the flat form: flat list entries and
// the JSON-value settings of the flat configuration. Nothing here fails: a
// value of another kind than wanted counts as absent.

#include <optional>
#include <string>
#include <string_view>

#include "core/json/json_value.hpp"
#include "project/config/values.hpp"
#include "project/record.hpp"

namespace kr::project::loose {

// The value under `key` when `value` is an object holding it; a value that is
// not an object has no keys.
inline const Json* key(const Json& value, std::string_view name) { return core::json_member(value, name); }

inline const Json* key(const std::optional<Json>& value, std::string_view name) {
  return value ? key(*value, name) : nullptr;
}

// A JSON number (whole or not) as a 64-bit float; any other kind is none.
inline std::optional<double> number(const Json* value) {
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

inline std::optional<std::string> string(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  return *value->get_ptr<const std::string*>();
}

inline std::optional<bool> boolean(const Json* value) {
  if (!value || !value->is_boolean()) return std::nullopt;
  return *value->get_ptr<const bool*>();
}

// A copy of the value read as a Point or a Rect (object or array form); a
// value the reader refuses is none.
inline std::optional<Point> point(const Json* value) {
  if (!value) return std::nullopt;
  auto read = deserialize_point(*value);
  return read ? std::optional<Point>(*read) : std::nullopt;
}

inline std::optional<Rect> rect(const Json* value) {
  if (!value) return std::nullopt;
  auto read = deserialize_rect(*value);
  return read ? std::optional<Rect>(*read) : std::nullopt;
}

}  // namespace kr::project::loose
