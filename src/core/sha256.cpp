#include "core/sha256.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <openssl/evp.h>

#include <new>
#include <vector>

#include "core/posix_file.hpp"

namespace kr::core {

struct Sha256::Context {
  EVP_MD_CTX* md = nullptr;
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  context_->md = EVP_MD_CTX_new();
  if (!context_->md || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) {
  if (EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()) != 1) throw std::bad_alloc();
}

void Sha256::update(std::span<const std::byte> bytes) {
  update(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(context_->md, digest.data(), &size) != 1 || size != digest.size()) {
    throw std::bad_alloc();
  }
  return digest;
}

Sha256Digest sha256(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.finish();
}

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0xf];
  }
  return text;
}

std::string sha256_hex(std::string_view bytes) { return hex_lower(sha256(bytes)); }

Result<std::string, std::error_code> sha256_file_hex(const std::filesystem::path& path) {
  KR_TRY_ASSIGN(const FileDescriptor file, FileDescriptor::open(path, O_RDONLY));
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return fail(last_error());
  if (S_ISDIR(st.st_mode)) return fail(std::make_error_code(std::errc::is_a_directory));
  Sha256 digest;
  std::vector<char> buffer(std::size_t{1} << 20);
  while (true) {
    KR_TRY_ASSIGN(const std::size_t n, read_some(file.get(), buffer));
    if (n == 0) break;
    digest.update(std::string_view(buffer.data(), n));
  }
  return hex_lower(digest.finish());
}

}  // namespace kr::core
