#include "core/posix_file.hpp"
#include "core/rename_no_replace.hpp"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/file.h>

#include <algorithm>
#include <string>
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

Result<std::size_t, std::error_code> read_at(int fd, std::span<char> buffer, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::pread(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_error());
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Result<std::size_t, std::error_code> write_some(int fd, std::string_view bytes) {
  while (true) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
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

namespace {

std::filesystem::file_type type_of(mode_t mode) {
  using std::filesystem::file_type;
  if (S_ISREG(mode)) return file_type::regular;
  if (S_ISDIR(mode)) return file_type::directory;
  if (S_ISLNK(mode)) return file_type::symlink;
  if (S_ISFIFO(mode)) return file_type::fifo;
  if (S_ISCHR(mode)) return file_type::character;
  if (S_ISBLK(mode)) return file_type::block;
  if (S_ISSOCK(mode)) return file_type::socket;
  return file_type::unknown;
}

FileStatus status_of(const struct stat& st) {
  return {type_of(st.st_mode),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<unsigned>(st.st_mode & 07777),
          static_cast<std::uint32_t>(st.st_uid),
          static_cast<std::uint64_t>(st.st_dev),
          static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

Result<FileStatus, std::error_code> file_status(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(last_error());
  return status_of(st);
}

Result<FileStatus, std::error_code> link_status(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return fail(last_error());
  return status_of(st);
}

Result<FileStatus, std::error_code> file_status(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(last_error());
  return status_of(st);
}

std::uint32_t this_user() { return static_cast<std::uint32_t>(::geteuid()); }

Result<bool, std::error_code> make_folder(const std::filesystem::path& folder, unsigned mode) {
  if (::mkdir(folder.c_str(), static_cast<mode_t>(mode)) == 0) return true;
  if (errno == EEXIST) return false;
  return fail(last_error());
}

Result<void, std::error_code> make_named_pipe(const std::filesystem::path& path, unsigned mode) {
  if (::mkfifo(path.c_str(), static_cast<mode_t>(mode)) != 0) return fail(last_error());
  return {};
}

Result<UniqueFile, std::error_code> make_unique_file(const std::filesystem::path& folder, std::string_view stem,
                                                     std::string_view suffix) {
  std::string name = (folder / std::string(stem)).string();
  name += "XXXXXX";
  name += suffix;
  const int fd = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return fail(last_error());
  return UniqueFile{FileDescriptor(fd), std::filesystem::path(std::move(name))};
}

std::pair<std::uint64_t, std::uint64_t> data_extent(int fd, std::uint64_t offset, std::uint64_t size) {
  const off_t start = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
  if (start < 0) return errno == ENXIO ? std::pair{size, size} : std::pair{offset, size};
  const off_t end = ::lseek(fd, start, SEEK_HOLE);
  const auto from = static_cast<std::uint64_t>(start);
  return {from, end < 0 ? size : std::min(static_cast<std::uint64_t>(end), size)};
}

Result<void, std::error_code> seek_to(int fd, std::uint64_t offset) {
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return fail(last_error());
  return {};
}

Result<void, std::error_code> set_file_size(int fd, std::uint64_t size) {
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return fail(last_error());
  return {};
}

Result<void, std::error_code> set_file_mode(int fd, unsigned mode) {
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return fail(last_error());
  return {};
}

Result<void, std::error_code> reserve_file_space(int fd, std::uint64_t bytes) {
  // posix_fallocate returns its error instead of setting errno.
  const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
  if (error != 0) return fail(errno_error(error));
  return {};
}

Result<bool, std::error_code> try_lock_file(int fd, FileLock kind) {
  const int operation = (kind == FileLock::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (::flock(fd, operation) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    return fail(last_error());
  }
  return true;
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
