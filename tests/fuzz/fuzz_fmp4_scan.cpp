// libraries: recording
// The fragmented-MP4 scanner on arbitrary bytes, as a recording cut short
// may leave them: it never crashes or reads outside the bytes, its whole
// part never lies beyond them, and it calls the file torn exactly when bytes
// follow that part.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "recording/fmp4_scan.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (std::optional<std::uint32_t> fallback : {std::optional<std::uint32_t>(), std::optional<std::uint32_t>(512)}) {
    const kr::recording::Fmp4Scan scan = kr::recording::scan_fmp4(bytes, fallback);
    if (scan.whole_bytes > size) std::abort();
    if (scan.torn != (scan.whole_bytes < size)) std::abort();
    if (scan.timescale && *scan.timescale == 0) std::abort();
  }
  return 0;
}
