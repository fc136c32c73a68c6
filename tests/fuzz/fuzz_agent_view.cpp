// libraries: core project agent
// The agent's view of a project: the first line of the input is a JSON
// pointer, the rest a (patched) view. Looking the pointer up never crashes,
// and a view that reads back, once shown again, reads back to a project
// that writes identically.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "agent/bridge/project_value.hpp"
#include "core/json/json_pointer.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_value.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = text.find('\n');
  const std::string_view pointer = text.substr(0, line_end);
  text = text.substr(line_end == std::string_view::npos ? text.size() : line_end + 1);
  auto view = kr::core::parse_json(text);
  if (!view) return 0;
  if (const kr::core::Json* found = kr::core::json_pointer_find(*view, pointer)) {
    (void)found->type();
  }
  auto project = kr::agent::project_from_value(std::move(*view));
  if (!project) return 0;
  const kr::core::Json shown = kr::agent::project_to_value(*project);
  auto again = kr::agent::project_from_value(shown);
  if (!again) std::abort();
  if (!kr::core::json_identical(kr::agent::project_to_value(*again), shown)) std::abort();
  return 0;
}
