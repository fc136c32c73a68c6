// libraries: core
// The JSON text reader on arbitrary bytes: it must never crash, and whatever it
// accepts must write and read back to the same value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/json_reader.hpp"
#include "core/json/json_value.hpp"
#include "core/json/json_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = kr::core::parse_json(text);
  if (!value) return 0;
  const std::string pretty = kr::core::write_json_pretty(*value);
  auto again = kr::core::parse_json(pretty);
  if (!again) std::abort();
  // NaN and infinities cannot come from text, so the round trip is exact.
  if (!kr::core::json_identical(*value, *again)) std::abort();
  if (kr::core::write_json_pretty(*again) != pretty) std::abort();
  return 0;
}
