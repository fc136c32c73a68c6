#include "studio/music_files.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace kr::studio::music_detail {
namespace {

namespace fs = std::filesystem;

std::error_code last_error() { return std::error_code(errno, std::system_category()); }

void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

Result<void, std::error_code> write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_error());
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

std::optional<std::int64_t> file_write_time(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

bool has_entry(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

Result<TempFile, std::error_code> TempFile::create_beside(const fs::path& target) {
  static std::atomic<std::uint64_t> counter{0};
  const std::string stem = target.stem().string();
  const std::string pid = std::to_string(::getpid());
  // A name left behind by a crash of an earlier process with the same id is
  // skipped, not reused.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path =
        target.parent_path() / ("." + stem + "." + pid + "-" + std::to_string(counter++) + ".part");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return TempFile(path, fd);
    if (errno != EEXIST) return fail(last_error());
  }
  return fail(std::make_error_code(std::errc::file_exists));
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), moved_(other.moved_) {
  other.fd_ = -1;
  other.moved_ = true;
}

TempFile::~TempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!moved_) ::unlink(path_.c_str());
}

Result<void, std::error_code> TempFile::write(std::string_view bytes) {
  return write_all(fd_, bytes.data(), bytes.size());
}

Result<void, std::error_code> TempFile::copy_from(const fs::path& source) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(last_error());
  char buffer[1 << 16];
  Result<void, std::error_code> result;
  while (result) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = fail(last_error());
    } else if (n == 0) {
      break;
    } else {
      result = write_all(fd_, buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(in);
  return result;
}

Result<void, std::error_code> TempFile::finish() {
  if (::fsync(fd_) != 0) return fail(last_error());
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail(last_error());
  return {};
}

Result<void, std::error_code> TempFile::replace(const fs::path& target) {
  if (::rename(path_.c_str(), target.c_str()) != 0) return fail(last_error());
  moved_ = true;
  sync_folder(target.parent_path());
  return {};
}

Result<bool, std::error_code> TempFile::claim(const fs::path& target) {
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) return fail(last_error());
    // A file system without the no-replace move: a hard link fails just as
    // well when the name is taken.
    if (::link(path_.c_str(), target.c_str()) != 0) {
      if (errno == EEXIST) return false;
      return fail(last_error());
    }
    ::unlink(path_.c_str());
  }
  moved_ = true;
  sync_folder(target.parent_path());
  return true;
}

}  // namespace kr::studio::music_detail
