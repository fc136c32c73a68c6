// libraries: session
// The other recorder's archive header on arbitrary bytes: it never crashes,
// and every entry it indexes lies inside the file and has a name that stays
// inside the folder files are copied to.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "session/asset_archive.hpp"

namespace {

// No component is empty, "." or "..", none starts at the root, and no
// backslash or NUL could make another separator or end the name early.
bool is_safe(std::string_view name) {
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
  const std::string wrapped = "/" + std::string(name) + "/";
  for (const char* bad : {"//", "/./", "/../"})
    if (wrapped.find(bad) != std::string::npos) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The data area of a real archive follows the header: let the file be a
  // little longer than the bytes given.
  const std::uint64_t file_length = size + 64;
  const auto entries = kr::session::parse_asar_header(bytes, file_length);
  if (!entries) return 0;
  for (const auto& [name, entry] : *entries) {
    if (!is_safe(name)) std::abort();
    if (entry.offset > file_length || entry.size > file_length - entry.offset) std::abort();
  }
  return 0;
}
