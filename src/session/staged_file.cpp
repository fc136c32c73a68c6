#include "session/staged_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kr::session {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

Result<StagedFile, std::error_code> StagedFile::create(std::filesystem::path temp, std::filesystem::path target) {
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(last_error());
  return StagedFile(fd, std::move(temp), std::move(target));
}

StagedFile::StagedFile(int fd, std::filesystem::path temp, std::filesystem::path target)
    : fd_(fd), temp_(std::move(temp)), target_(std::move(target)) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : fd_(other.fd_), temp_(std::move(other.temp_)), target_(std::move(other.target_)),
      committed_(other.committed_) {
  other.fd_ = -1;
  other.committed_ = true;  // the moved-from object owns nothing to remove
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!committed_) ::unlink(temp_.c_str());
  committed_ = true;
}

Result<void, std::error_code> StagedFile::write(std::string_view bytes) {
  if (fd_ < 0) return fail(std::make_error_code(std::errc::bad_file_descriptor));
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_error());
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<void, std::error_code> StagedFile::commit() {
  if (fd_ < 0) return fail(std::make_error_code(std::errc::bad_file_descriptor));
  if (::fsync(fd_) != 0) return fail(last_error());
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail(last_error());
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(last_error());
  committed_ = true;
  return {};
}

}  // namespace kr::session
