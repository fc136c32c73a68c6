#pragma once
// Helpers for the tests of the recording metadata model (header only; not
// part of the library).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/json/json_reader.hpp"
#include "core/json/json_value.hpp"
#include "project/record.hpp"
#include "project/test_support.hpp"

namespace kr::project::testing {

inline std::filesystem::path fixture(std::string_view name) {
  return std::filesystem::path(KR_SOURCE_DIR) / "tests/fixtures/recording" / name;
}

// A map from JSON object text (read by the program's own reader).
inline JsonMap map_of(std::string_view object_text) {
  auto value = core::parse_json(object_text);
  if (!value || !value->is_object()) return JsonMap();
  return JsonMap(std::move(*value->get_ptr<core::Json::object_t*>()));
}

// Equality of maps that also tells number kinds apart (1 is not 1.0); the
// maps' own == does not.
inline bool identical(const JsonMap& a, const JsonMap& b) { return core::json_identical(a.to_json(), b.to_json()); }

}  // namespace kr::project::testing
