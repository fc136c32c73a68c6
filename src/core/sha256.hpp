#pragma once
// SHA-256 digests (on libcrypto): of bytes in memory, of a file, and of a
// stream of bytes given piece by piece.
//
// Computing a digest cannot fail but for memory exhaustion, which libcrypto
// reports like any failed allocation here: std::bad_alloc.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "core/result.hpp"

namespace kr::core {

using Sha256Digest = std::array<std::uint8_t, 32>;

// A running digest: feed it bytes with `update`, in as many pieces as come,
// then `finish` once. Move-only.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  void update(std::span<const std::byte> bytes);
  // The digest of every byte given so far. Call it once; the object must not
  // be used afterwards.
  Sha256Digest finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

Sha256Digest sha256(std::string_view bytes);

// The bytes as lower-case hexadecimal digits, two per byte, in order.
std::string hex_lower(std::span<const std::uint8_t> bytes);

// The digest of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// The digest of a file's bytes as 64 lower-case hexadecimal digits, read in
// chunks (the file need not fit in memory). The system's error when the file
// cannot be opened or read; a folder gives EISDIR.
Result<std::string, std::error_code> sha256_file_hex(const std::filesystem::path& path);

}  // namespace kr::core
