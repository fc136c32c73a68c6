#pragma once
// Builds archives in the other recorder's format for tests.

#include <cstdint>
#include <string>
#include <string_view>

namespace kr::test {

struct AsarBuilder {
  // The header block as that recorder writes it: a 4-byte size, then the
  // block (its payload size, J, the JSON text padded to 4 bytes), then the
  // data area.
  static std::string bytes(std::string_view json, std::string_view data) {
    const std::uint32_t padded = static_cast<std::uint32_t>((json.size() + 3) / 4 * 4);
    const std::uint32_t header_size = 8 + padded;
    std::string out;
    append_le32(out, 4);
    append_le32(out, header_size);
    append_le32(out, header_size - 4);
    append_le32(out, static_cast<std::uint32_t>(json.size()));
    out.append(json);
    out.append(padded - json.size(), '\0');
    out.append(data);
    return out;
  }
  // Where the data area of `bytes(json, ...)` starts.
  static std::uint64_t data_start(std::string_view json) { return 16 + (json.size() + 3) / 4 * 4; }

  static void append_le32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xff));
  }
};

}  // namespace kr::test
