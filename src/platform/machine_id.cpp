#include "platform/machine_id.hpp"

#include "core/sha256.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"

namespace kr::platform {

std::optional<std::string> device_id_from_text(std::string_view text) {
  const std::string decoded = core::utf8_lossy(text);
  const std::string_view word = core::trim_unicode_white_space(decoded);
  if (word.empty()) return std::nullopt;
  const std::string lower = core::unicode_lower(word);
  return core::sha256_hex(lower);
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
