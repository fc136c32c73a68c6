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

namespace kr::project::testing {

// Writes `bytes` to `path` and returns the path.
inline std::filesystem::path write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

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
