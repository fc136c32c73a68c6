#include "core/posix_file.hpp"
#include "core/rename_no_replace.hpp"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace kr::core {

std::error_code last_error() { return errno_error(errno); }

std::error_code errno_error(int code) { return {code, std::system_category()}; }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

Result<bool, std::error_code> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) return fail(last_error());
  const int unsupported = errno;
  struct stat status {};
  if (::lstat(from.c_str(), &status) != 0) return fail(last_error());
  if (S_ISDIR(status.st_mode)) return fail(errno_error(unsupported));
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    return fail(last_error());
  }
  ::unlink(from.c_str());
  return true;
}

Result<FileDescriptor, std::error_code> FileDescriptor::open(const std::filesystem::path& path, int flags,
                                                             unsigned mode) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return fail(last_error());
  return FileDescriptor(fd);
}

Result<void, std::error_code> FileDescriptor::close() {
  const int fd = release();
  if (fd >= 0 && ::close(fd) != 0) return fail(last_error());
  return {};
}

Result<void, std::error_code> FileDescriptor::sync() const {
  if (::fsync(fd_) != 0) return fail(last_error());
  return {};
}

void FileDescriptor::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Result<std::size_t, std::error_code> read_some(int fd, std::span<char> buffer) {
  while (true) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(last_error());
  }
}

Result<void, std::error_code> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_error());
    }
    if (n == 0) return fail(std::make_error_code(std::errc::io_error));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

void sync_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace kr::core
