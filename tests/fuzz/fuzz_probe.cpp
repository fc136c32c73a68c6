// libraries: media
// The reader of ffprobe's JSON output: whatever a tool prints must give a
// media description or an error, never a crash.
#include <cstdint>
#include <string_view>

#include "media/probe.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto info = kr::media::read_media_info(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)info;
  return 0;
}
