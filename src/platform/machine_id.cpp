#include "platform/machine_id.hpp"

#include <openssl/evp.h>

#include <array>

#include "core/unicode_case.hpp"
#include "core/utf8.hpp"

namespace kr::platform {

std::optional<std::string> device_id_from_text(std::string_view text) {
  const std::string decoded = core::utf8_lossy(text);
  const std::string_view word = core::trim_unicode_white_space(decoded);
  if (word.empty()) return std::nullopt;
  const std::string lower = core::unicode_lower(word);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(lower.data(), lower.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 || size != 32) {
    return std::nullopt;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * size);
  for (unsigned int i = 0; i < size; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0f]);
  }
  return hex;
}

const std::optional<std::string>& DeviceIdCell::get(const MachineIdSource& source) {
  std::call_once(once_, [&] {
    if (auto text = source.machine_id_text()) value_ = device_id_from_text(*text);
  });
  return value_;
}

const std::optional<std::string>& device_id() {
  static DeviceIdCell cell;
  return cell.get(system_machine_id_source());
}

}  // namespace kr::platform
