#include "core/work_file_hold.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/private_files.hpp"

namespace kr::core {
namespace {

namespace fs = std::filesystem;

// Opens the entry at `path` for a lock, following no link: ELOOP for a link.
Result<FileDescriptor, std::error_code> open_entry(const fs::path& path) {
  auto folder = FileDescriptor::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (folder || folder.error() != std::errc::not_a_directory) return folder;
  return FileDescriptor::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
}

bool same_entry(int fd, const fs::path& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

Result<WorkFileHold, std::error_code> WorkFileHold::take(int fd, const fs::path& path) {
  // A duplicate shares the open file and with it the lock.
  FileDescriptor entry(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!entry.valid()) return fail(last_error());
  return hold(std::move(entry), path);
}

Result<WorkFileHold, std::error_code> WorkFileHold::hold(FileDescriptor entry, const fs::path& path) {
  while (::flock(entry.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return fail(std::make_error_code(std::errc::resource_unavailable_try_again));
    return fail(last_error());
  }
  if (!same_entry(entry.get(), path)) return fail(std::make_error_code(std::errc::no_such_file_or_directory));
  return WorkFileHold(std::move(entry));
}

Result<WorkFileHold, std::error_code> WorkFileHold::open(const fs::path& path) {
  KR_TRY_ASSIGN(FileDescriptor entry, open_entry(path));
  return hold(std::move(entry), path);
}

Result<std::pair<fs::path, WorkFileHold>, std::error_code> make_held_work_folder(const fs::path& parent,
                                                                                  std::string_view prefix) {
  constexpr int kAttempts = 8;
  for (int attempt = 1;; ++attempt) {
    KR_TRY_ASSIGN(fs::path folder, make_unique_private_folder(prefix, parent));
    auto hold = WorkFileHold::open(folder);
    if (hold) return std::pair{std::move(folder), std::move(*hold)};
    // Only a sweep that took the new folder at once gets here; another name
    // is free of it.
    if (attempt == kAttempts) return fail(hold.error());
  }
}

bool remove_unheld_work_file(const fs::path& path, std::error_code& error) {
  error.clear();
  auto held = WorkFileHold::open(path);
  if (!held) {
    const std::error_code why = held.error();
    if (why == std::errc::resource_unavailable_try_again || why == std::errc::no_such_file_or_directory) return false;
    // A link is removed as a link; anything else that cannot be opened stays.
    if (why != std::errc::too_many_symbolic_link_levels) {
      error = why;
      return false;
    }
  }
  fs::remove_all(path, error);
  return !error;
}

}  // namespace kr::core
