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

// A fresh folder under the system's temporary folder, removed with its
// contents when the value goes out of scope.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kr-recording-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Writes `bytes` to `name` inside the folder and returns its path.
  std::filesystem::path write(std::string_view name, std::string_view bytes) const {
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};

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
