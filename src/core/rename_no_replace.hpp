#pragma once
// Moving a file or folder to a name only while nothing has that name. Kept
// apart from posix_file.hpp, whose other calls nearly every file includes;
// implemented in posix_file.cpp with the rest of the POSIX calls.

#include <filesystem>
#include <system_error>

#include "core/result.hpp"

namespace kr::core {

// Gives `from` the name `to` unless something is already there (a file,
// a folder, even an empty one, or a link): true when moved, false when `to`
// exists, the system's error otherwise. The check and the move are one step
// (renameat2 with RENAME_NOREPLACE), so a name taken in between is never
// replaced. On a file system without that move, a file is hard-linked to
// `to` and its old name removed (a link fails just as well when the name is
// taken); a folder there fails with the system's error.
Result<bool, std::error_code> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kr::core
