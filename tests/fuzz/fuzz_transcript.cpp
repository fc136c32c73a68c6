// libraries: core project
// The transcript file reader: never crashes, and an accepted file, once
// saved, reads back and saves again to the same text.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/envelope.hpp"
#include "project/editing/transcript.hpp"

namespace {

constexpr std::array<std::string_view, 1> kDatePaths{"generatedAt"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto envelope = kr::core::read_envelope(text);
  if (!envelope) return 0;
  auto transcript = kr::project::deserialize_transcript_file(std::move(envelope->json));
  if (!transcript) return 0;
  auto saved = kr::core::encode_document_file(kr::project::serialize_transcript_file(*transcript), kDatePaths);
  if (!saved) std::abort();
  auto reread = kr::core::read_envelope(*saved);
  if (!reread) std::abort();
  auto again = kr::project::deserialize_transcript_file(std::move(reread->json));
  if (!again) std::abort();
  auto resaved = kr::core::encode_document_file(kr::project::serialize_transcript_file(*again), kDatePaths);
  if (!resaved || *resaved != *saved) std::abort();
  return 0;
}
