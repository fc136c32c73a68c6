#include "core/id.hpp"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sys/random.h>

namespace kr::core {
namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
thread_local IdByteSource* t_source = nullptr;

void os_random(std::array<std::uint8_t, 16>& batch) {
  std::size_t filled = 0;
  while (filled < batch.size()) {
    const ssize_t n = ::getrandom(batch.data() + filled, batch.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // getrandom cannot fail on a supported kernel once the pool is ready;
      // treat anything else as a broken system.
      std::abort();
    }
    filled += static_cast<std::size_t>(n);
  }
}

}  // namespace

bool is_id_text(std::string_view text, std::size_t length) {
  return text.size() == length && std::all_of(text.begin(), text.end(), is_id_character);
}

std::string new_id_from(const IdByteSource& source) {
  std::string id;
  id.reserve(10);
  std::array<std::uint8_t, 16> batch;
  while (true) {
    source(batch);
    for (std::uint8_t byte : batch) {
      const unsigned v = byte & 0x3F;
      if (v >= 62) continue;
      id.push_back(kAlphabet[v]);
      if (id.size() == 10) return id;
    }
  }
}

std::string new_id() {
  if (t_source) return new_id_from(*t_source);
  return new_id_from(os_random);
}

ScopedIdSource::ScopedIdSource(IdByteSource source) {
  previous_ = t_source ? std::move(*t_source) : IdByteSource{};
  static thread_local IdByteSource storage;
  storage = std::move(source);
  t_source = &storage;
}

ScopedIdSource::~ScopedIdSource() {
  if (previous_) *t_source = std::move(previous_);
  else t_source = nullptr;
}

IdByteSource sequential_id_source() {
  auto next = std::make_shared<unsigned>(0);
  return [next](std::array<std::uint8_t, 16>& batch) {
    for (auto& b : batch) b = static_cast<std::uint8_t>((*next)++ % 62);
  };
}

}  // namespace kr::core
