// libraries: session
// The other recorder's archive header on arbitrary bytes: it never crashes,
// and every entry it indexes lies inside the file and has a name that stays
// inside the folder files are copied to.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "session/asset_archive.hpp"

namespace {

bool is_safe(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == name.size()) return true;
    start = end + 1;
  }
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
