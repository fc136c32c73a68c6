#include "core/base64.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <string>

namespace kr::core {
namespace {

// The value of each alphabet character, -1 for every other byte.
constexpr std::array<std::int8_t, 256> kValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  return values;
}();

int value_of(char c) { return kValues[static_cast<unsigned char>(c)]; }

// Pieces handed to libcrypto at once: whole groups, far below its int limit.
constexpr std::size_t kEncodeChunk = 3 << 20;
constexpr std::size_t kDecodeChunk = 4 << 20;

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');  // EVP_EncodeBlock adds a NUL
  std::size_t out = 0;
  // In whole groups of 3 bytes, so that each call's length fits its int.
  for (std::size_t in = 0; in < bytes.size(); in += kEncodeChunk) {
    const std::string_view part = bytes.substr(in, kEncodeChunk);
    out += static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + out),
                                                    reinterpret_cast<const unsigned char*>(part.data()),
                                                    static_cast<int>(part.size())));
  }
  text.resize(out);
  return text;
}

Result<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return fail_with("The Base64 text is not a multiple of 4 characters long.");
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t data_end = text.size() - padding;
  for (std::size_t i = 0; i < data_end; ++i) {
    if (value_of(text[i]) >= 0) continue;
    if (text[i] == '=') return fail_with("The Base64 text has padding before its end.");
    return fail_with("The Base64 text holds a character outside its alphabet at position " +
                     std::to_string(i) + ".");
  }
  // The last character before the padding carries bits that no byte uses:
  // 4 with two "=", 2 with one.
  if (padding > 0) {
    const int last = value_of(text[data_end - 1]);
    const int unused_mask = padding == 2 ? 0x0f : 0x03;
    if ((last & unused_mask) != 0) return fail_with("The Base64 text has bits left over after its last byte.");
  }
  std::string bytes(text.size() / 4 * 3 + 1, '\0');
  std::size_t out = 0;
  for (std::size_t in = 0; in < text.size(); in += kDecodeChunk) {
    const std::string_view part = text.substr(in, kDecodeChunk);
    out += static_cast<std::size_t>(EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data() + out),
                                                    reinterpret_cast<const unsigned char*>(part.data()),
                                                    static_cast<int>(part.size())));
  }
  // EVP_DecodeBlock counts the padding as zero bytes.
  bytes.resize(out - padding);
  return bytes;
}

}  // namespace kr::core
