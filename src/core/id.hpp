#pragma once
// Identifiers of project items: 10 characters over the 62-character alphabet
// 0-9, A-Z, a-z. Uniqueness rests on the 62^10 possible values; nothing checks
// the identifiers already in use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kr::core {

// Fills one batch of 16 random bytes.
using IdByteSource = std::function<void(std::array<std::uint8_t, 16>&)>;

// Whether `c` is of the identifiers' alphabet (also the one of the random
// part of the names mkstemp and mkdtemp make).
constexpr bool is_id_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether `text` consists of `length` characters of that alphabet (10 for an
// identifier).
bool is_id_text(std::string_view text, std::size_t length = 10);

// A new identifier from the operating system's secure random source, or from
// the source installed on this thread by a ScopedIdSource.
std::string new_id();

// A new identifier from `source`: each byte's low 6 bits index the alphabet,
// values 62 and 63 are skipped, and a new batch is drawn until 10 characters
// are collected.
std::string new_id_from(const IdByteSource& source);

// For tests: while alive, `new_id()` on this thread draws from `source`, so
// code that makes items produces stable identifiers.
class ScopedIdSource {
 public:
  explicit ScopedIdSource(IdByteSource source);
  ~ScopedIdSource();
  ScopedIdSource(const ScopedIdSource&) = delete;
  ScopedIdSource& operator=(const ScopedIdSource&) = delete;

 private:
  IdByteSource previous_;
};

// For tests: a deterministic source whose bytes count 0, 1, 2, ... (mod 62)
// across batches, so successive ids are stable and distinct ("0123456789",
// then "GHIJKLMNOP", ...).
IdByteSource sequential_id_source();

}  // namespace kr::core
