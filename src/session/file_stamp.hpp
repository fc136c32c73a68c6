#pragma once
// What a file on disk is at one moment: its type, size and modification
// time. Caches of what was read from a file keep its stamp and read it again
// only when the stamp differs (a rewrite, including one written to a
// temporary file and renamed over, changes the modification time).

#include <cstdint>
#include <filesystem>

namespace kr::session {

struct FileStamp {
  std::filesystem::file_type type = std::filesystem::file_type::none;
  std::uintmax_t size = 0;  // 0 unless a regular file
  std::filesystem::file_time_type modified;  // the epoch unless a regular file
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of `path` now; an error reading it leaves the fields it concerns
// at their defaults (a path that cannot be looked at has type `none`). Does
// not follow the file's contents, so it costs one or two system calls.
FileStamp file_stamp(const std::filesystem::path& path);

}  // namespace kr::session
