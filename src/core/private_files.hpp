#pragma once
// Files and folders that only their owner may open: recordings hold every
// key typed while they ran (passwords included), so their folders are made
// with mode 0700 and their files with 0600 from the start, and copies of
// them keep that.

#include <filesystem>
#include <system_error>

#include "core/result.hpp"

namespace kr::core {

// The permission bits of a private file and of a private folder.
inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateFolderMode = 0700;

// Creates `folder` and each of its missing parents with mode 0700 (less the
// umask, which never adds bits), and takes group's and others' permissions
// from `folder` when it is there already. A link at `folder` is followed,
// as `create_directories` does. Errors: the system's error, also when
// something other than a folder is in the way (not_a_directory).
Result<void, std::error_code> create_private_folders(const std::filesystem::path& folder);

// Takes every permission of group and others from `folder` and from each
// folder and regular file below it, without following links (a link and
// whatever it points to stay as they are); the owner's bits stay. Best
// effort: an entry that cannot be changed is skipped, and the error of the
// first one is returned after the rest were tried.
Result<void, std::error_code> make_tree_private(const std::filesystem::path& folder);

// A new folder of this process alone in `parent` (the system's temporary
// folder when empty): "<prefix>-XXXXXX" with six random letters or digits,
// created with mode 0700 under a name nobody held, so another user cannot
// have made it first or reach into it. Errors: the system's error.
Result<std::filesystem::path, std::error_code> make_unique_private_folder(std::string_view prefix,
                                                                          const std::filesystem::path& parent = {});

}  // namespace kr::core
