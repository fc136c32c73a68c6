// libraries: core
// sources: library/photos/photo.cpp
// Photo search replies from any text: never a crash, and any value and any
// photo read has a credit line.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/json_reader.hpp"
#include "library/photos/photo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kr::library;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = kr::core::parse_json(text);
  if (value) (void)photo_credit_line(*value);
  if (auto reply = parse_photo_search_reply_text(text)) {
    if (!value) std::abort();
    for (const Photo& photo : reply->results) (void)photo_credit_line(photo_to_json({photo, "x.jpg"}));
  }
  return 0;
}
