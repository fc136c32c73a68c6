#pragma once
// The few POSIX file operations the program repeats: a descriptor that closes
// itself, reads and full writes that retry on interruption, flushing a file
// or a folder's entries to disk, and the system error of the last call.
// Use these instead of raw POSIX calls and loops. Higher-level file work
// (whole-file reads, crash-safe writes, confined names) is in core/files.hpp.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/result.hpp"

namespace kr::core {

// The error of the system call that just failed (`errno`), in the system
// category; its `message()` is the system's text ("No such file or
// directory").
std::error_code last_error();
// The system error of an errno value `code`, in the system category (for
// calls that return their error instead of setting errno).
std::error_code errno_error(int code);

// An open file descriptor, closed when it goes. Move-only; an empty one
// holds -1.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  // Opens `path` with `flags` (O_CLOEXEC is always added) and, when a file
  // is created, `mode`; the system's error otherwise.
  static Result<FileDescriptor, std::error_code> open(const std::filesystem::path& path, int flags,
                                                      unsigned mode = 0644);

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives up ownership: the caller closes the returned descriptor.
  int release() { return std::exchange(fd_, -1); }
  // Closes now and reports what close reports (a write error may surface
  // only here). The descriptor is empty afterwards either way.
  Result<void, std::error_code> close();
  // Flushes the file's data to disk (fsync).
  Result<void, std::error_code> sync() const;

 private:
  void reset();
  int fd_ = -1;
};

// Reads up to `buffer.size()` bytes, retrying when interrupted; 0 at the end
// of the file.
Result<std::size_t, std::error_code> read_some(int fd, std::span<char> buffer);

// Writes all of `bytes`, retrying when interrupted or written in part. A
// write that makes no progress fails with EIO.
Result<void, std::error_code> write_all(int fd, std::string_view bytes);

// Flushes a file to disk, by path. Best effort: a file that cannot be opened
// or flushed is skipped, because its data is written already and the flush
// only makes it survive a crash sooner.
void sync_file(const std::filesystem::path& file);

// Flushes a folder's entries to disk (after a file was created, renamed or
// removed in it), so that the change survives a crash. An empty path means
// the current folder. Best effort, like sync_file.
void sync_folder(const std::filesystem::path& folder);

}  // namespace kr::core
