#pragma once
// Safe files: whole-file reads, writes that survive a crash, and names from
// documents confined to their folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/project_error.hpp"
#include "core/result.hpp"

namespace kr::core {

// What the readers refuse besides the system's own errors, as the error
// codes of `file_error_category()` ("a named pipe, not a regular file").
enum class FileError {
  NamedPipe = 1,
  Device,
  Socket,
  NotRegular,
  SymbolicLink,  // a link where the reader follows none
};
const std::error_category& file_error_category();
std::error_code make_error_code(FileError error);

// Why an entry of `type` (as fs::symlink_status tells it) is not a regular
// file: the FileError of its kind, or is_a_directory; nothing for a regular
// file.
std::error_code not_a_regular_file(std::filesystem::file_type type);

// Reads a whole regular file. The file is opened without blocking, so a named
// pipe or a device is refused at once (FileError) instead of waiting for a
// writer or reading without end; a folder gives is_a_directory, a missing
// file or a read failure the system's error.
Result<std::string, std::error_code> read_file(const std::filesystem::path& path);

// A size limit as messages name it: "256 MiB" for a whole number of KiB,
// MiB, GiB or TiB, else the bytes ("1000 bytes", "1 byte").
std::string size_limit_text(std::uint64_t bytes);

// The most a JSON file of a package, a recording folder or a preset bundle
// may hold (256 MiB); a one-hour project takes a few MB.
inline constexpr std::uint64_t kJsonFileLimit = std::uint64_t{256} << 20;

// Reads the regular file `relative` (components separated by "/") below
// `folder` without following a link at any of its components: the folder
// itself is the caller's and may be reached through one. Refuses, with Io
// naming folder / relative: a link (FileError::SymbolicLink), anything but a
// regular file (without blocking on a named pipe), and a file of more than
// `max_bytes`, checked before anything is read ("the file holds 2147483648
// bytes (2.0 GiB), more than the limit of 256 MiB"); the system's error
// otherwise.
Result<std::string, ProjectError> read_file_below(const std::filesystem::path& folder, std::string_view relative,
                                                  std::uint64_t max_bytes);

// Writes `bytes` to a temporary file beside `target`, flushes it and its
// folder to disk, renames it over `target` and flushes the folder again, so
// that a crash leaves either the complete old file or the complete new one.
// The temporary file is created new (O_CREAT | O_EXCL | O_NOFOLLOW) under a
// name of its own, "<target's name without its last extension>.<random>.tmp"
// (see `is_atomic_write_temp_name`): no link or file already there is
// written through, and writers of one target at the same time never share
// it. A link at `target` is replaced, not followed.
// The new file gets the permission bits `mode` (less the umask) whatever the
// old one had: 0600 keeps a file holding a key to its owner from the start.
// Errors: Io with the temporary path when writing fails, Io with the target
// when the rename fails; the temporary file is removed either way.
Result<void, ProjectError> atomic_write(const std::filesystem::path& target, std::string_view bytes,
                                        unsigned mode = 0644);
// As `atomic_write`, and gives the new file's modification time, taken before
// the rename (which keeps it): a look at the target after the rename could
// find a file that another writer put there meanwhile.
Result<std::filesystem::file_time_type, ProjectError> atomic_write_timed(const std::filesystem::path& target,
                                                                         std::string_view bytes,
                                                                         unsigned mode = 0644);

// True when `name` is the name of a temporary file that `atomic_write` makes
// for a target named `target_name`, or made before its names became unique
// ("project.json" -> "project.<random>.tmp", or "project.tmp"). A crash
// leaves such files behind; whoever owns the folder may remove them.
bool is_atomic_write_temp_name(std::string_view name, std::string_view target_name);

// True when `name` is one plain path component on every platform: not empty,
// not "." or "..", without "/" or "\", without a drive prefix ("C:") and
// without NUL.
bool is_plain_name(std::string_view name);

// `folder / name` for a plain name taken from a document or a foreign
// package; refuses every other name with an error.
Result<std::filesystem::path> join_confined(const std::filesystem::path& folder, std::string_view name);

// `folder / relative` for a relative path taken from a document, whose
// components are separated by "/" or "\" (empty and "." components are
// skipped); refuses absolute paths, drive or root names and "..".
Result<std::filesystem::path> join_confined_relative(const std::filesystem::path& folder,
                                                     std::string_view relative);

}  // namespace kr::core

template <>
struct std::is_error_code_enum<kr::core::FileError> : std::true_type {};
