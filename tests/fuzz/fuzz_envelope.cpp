// libraries: core
// The envelope reader of package files: never crashes; an accepted envelope
// writes and reads back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/envelope.hpp"
#include "core/json/json_value.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto envelope = kr::core::read_envelope(text);
  if (!envelope) return 0;
  auto written = kr::core::write_envelope_pretty(*envelope);
  if (!written) return 0;
  auto again = kr::core::read_envelope(*written);
  if (!again || !kr::core::json_identical(again->json, envelope->json)) std::abort();
  if (again->meta.has_value() != envelope->meta.has_value()) std::abort();
  return 0;
}
