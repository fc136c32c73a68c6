// libraries: core platform
// sources: app/services/prefs.cpp
// The preferences file as the program reads it at start: never crashes; an
// accepted file, written again, reads back to the same record and the same
// text; what is salvaged of any file is what an accepted file reads as, and
// written, reads back strictly as the same record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/utf8.hpp"
#include "app/services/prefs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kr::app::Prefs salvaged = kr::app::salvage_prefs(text);
  auto reread = kr::app::parse_prefs(kr::app::prefs_file_text(salvaged));
  if (!reread || !(*reread == salvaged)) std::abort();
  auto prefs = kr::app::parse_prefs(text);
  if (!prefs) return 0;
  if (!(salvaged == *prefs)) std::abort();
  // Every path the reader accepts is valid UTF-8, so none is left out.
  for (const auto& path : prefs->recent)
    if (!kr::core::is_valid_utf8(path.native())) std::abort();
  const std::string written = kr::app::prefs_file_text(*prefs);
  auto again = kr::app::parse_prefs(written);
  if (!again || !(*again == *prefs)) std::abort();
  if (kr::app::prefs_file_text(*again) != written) std::abort();
  return 0;
}
