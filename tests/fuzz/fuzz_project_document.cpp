// libraries: core project
// The project document reader: never crashes, and an accepted document,
// once written, reads back and writes again to the same value (reading
// normalises only once).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/json_reader.hpp"
#include "core/json/json_value.hpp"
#include "project/package/project_document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto document = kr::core::parse_json(text);
  if (!document) return 0;
  (void)kr::project::project_version(*document);
  auto project = kr::project::deserialize_project(std::move(*document));
  if (!project) return 0;
  const kr::core::Json written = kr::project::serialize_project(*project);
  auto again = kr::project::deserialize_project(written);
  if (!again) std::abort();
  if (!kr::core::json_identical(kr::project::serialize_project(*again), written)) std::abort();
  return 0;
}
