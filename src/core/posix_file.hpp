#pragma once
// The few POSIX file operations the program repeats: a descriptor that closes
// itself, reads and full writes that retry on interruption, reads at an
// offset, what stat tells of a file, new folders and unique files, advisory
// locks, flushing a file or a folder's entries to disk, and the system error
// of the last call. Libraries above core and platform use these instead of
// raw POSIX calls and loops (a test checks it). Higher-level file work
// (whole-file reads, crash-safe writes, confined names) is in core/files.hpp.

#include <cstddef>
#include <cstdint>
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

// Reads at `offset` until `buffer` is full or the file ends, retrying when
// interrupted, without moving the file position; fewer bytes than asked
// only at the end of the file.
Result<std::size_t, std::error_code> read_at(int fd, std::span<char> buffer, std::uint64_t offset);

// Writes as much of `bytes` as one write takes, retrying when interrupted;
// the count written. For writers that must know how far a failed write got.
Result<std::size_t, std::error_code> write_some(int fd, std::string_view bytes);

// Writes all of `bytes`, retrying when interrupted or written in part. A
// write that makes no progress fails with EIO.
Result<void, std::error_code> write_all(int fd, std::string_view bytes);

// What the system tells of a file: its kind, size, permission bits, owner,
// identity (device and inode) and last change.
struct FileStatus {
  std::filesystem::file_type type = std::filesystem::file_type::none;
  std::uint64_t size = 0;
  unsigned mode = 0;        // the permission bits, set-id and sticky bits (07777)
  std::uint32_t owner = 0;  // the user id
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;  // since the epoch

  bool is_regular() const { return type == std::filesystem::file_type::regular; }
  bool is_folder() const { return type == std::filesystem::file_type::directory; }
};

// The status of `path`, following a link at it (stat); the system's error,
// no_such_file_or_directory for a missing file or a dangling link.
Result<FileStatus, std::error_code> file_status(const std::filesystem::path& path);
// The status of `path` itself: a link is described, not followed (lstat).
Result<FileStatus, std::error_code> link_status(const std::filesystem::path& path);
// The status of an open file (fstat).
Result<FileStatus, std::error_code> file_status(int fd);

// The user id this process acts as, the owner of the files it makes.
std::uint32_t this_user();

// Makes the one folder `folder` (its parent must be there) with the
// permission bits `mode` less the umask. True when it was made, false when
// something (of any kind) is at `folder` already; the system's error
// otherwise.
Result<bool, std::error_code> make_folder(const std::filesystem::path& folder, unsigned mode);

// Makes the named pipe (FIFO) `path` with the permission bits `mode` less
// the umask; the system's error (file_exists when something is there).
Result<void, std::error_code> make_named_pipe(const std::filesystem::path& path, unsigned mode);

// A new empty file "<stem><6 random characters><suffix>" in `folder`, made
// exclusively with mode 0600 under a name nobody held, open for writing.
struct UniqueFile {
  FileDescriptor file;
  std::filesystem::path path;
};
Result<UniqueFile, std::error_code> make_unique_file(const std::filesystem::path& folder, std::string_view stem,
                                                     std::string_view suffix);

// Where the data at or after `offset` starts and ends in the open file of
// `size` bytes, so that a copy skips the holes of a sparse file: {size, size}
// when only a hole is left. A file system that cannot tell has no holes.
std::pair<std::uint64_t, std::uint64_t> data_extent(int fd, std::uint64_t offset, std::uint64_t size);

// Moves the file position of `fd` to `offset`.
Result<void, std::error_code> seek_to(int fd, std::uint64_t offset);
// Cuts or extends (with a hole) the open file to `size` bytes.
Result<void, std::error_code> set_file_size(int fd, std::uint64_t size);
// Sets the permission bits of the open file.
Result<void, std::error_code> set_file_mode(int fd, unsigned mode);
// Gives the open file `bytes` of blocks from `offset` 0 on the disk now, not
// as a hole, so that a later write there cannot fail for want of space.
Result<void, std::error_code> reserve_file_space(int fd, std::uint64_t bytes);

// An advisory lock on a whole open file (flock): every open of the file
// locks apart, in this process too, and the lock goes with the descriptor.
enum class FileLock { Shared, Exclusive };
// Takes the lock without waiting: true when taken, false when another
// descriptor holds a lock that keeps it out; the system's error otherwise.
Result<bool, std::error_code> try_lock_file(int fd, FileLock kind);

// Flushes a file to disk, by path. Best effort: a file that cannot be opened
// or flushed is skipped, because its data is written already and the flush
// only makes it survive a crash sooner.
void sync_file(const std::filesystem::path& file);

// Flushes a folder's entries to disk (after a file was created, renamed or
// removed in it), so that the change survives a crash. An empty path means
// the current folder. Best effort, like sync_file.
void sync_folder(const std::filesystem::path& folder);

}  // namespace kr::core
