// libraries: core render
// The `.cube` parser on arbitrary text: it never crashes, and every table it
// accepts has its size and 3 × size³ values.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "render/lut.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto lut = kr::render::parse_cube_lut(text);
  if (!lut) return 0;
  const std::uint64_t n = lut->size;
  if (n < 2 || n > 129 || lut->data.size() != 3 * n * n * n) std::abort();
  return 0;
}
