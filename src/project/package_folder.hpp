#pragma once
// Writing into an open package. A package can go while it is open (moved to
// the Trash, deleted or renamed in the file manager); a writer that made the
// folders it needs would then build a bare package again around one file.
// Every writer of files below a package folder goes through these, which
// write into an existing package folder only: they make at most the one
// sub-folder asked for, never the package folder or anything above it.
//
//   KR_TRY_ASSIGN(const fs::path assets, project::package_subfolder(package, "assets"));
//   KR_TRY(project::write_into_package(package, "assets", "credit.json", text));
//
// Nothing here holds state or a lock; any thread may call it. A package that
// goes between the check and the write is not caught (the write then fails
// or lands in a folder nobody opens).

#include <filesystem>
#include <string_view>

#include "core/project_error.hpp"
#include "core/result.hpp"

namespace kr::project {

// The refusal of every write into a package folder that is not there.
inline constexpr std::string_view kPackageFolderGone = "the project folder no longer exists";

// A package made from a recording is private like the recording (its folder
// and sub-folders 0700, its files 0600): it holds pictures and words of the
// recorded screen. Whether `package_dir` is such a folder: one whose group
// and others have no permission at all.
bool is_private_package(const std::filesystem::path& package_dir);

// The permission bits of a file written into `package_dir`: 0600 for a
// private package, 0644 otherwise. Every writer of a package's files uses
// it, so that no file of a private package is readable by others.
unsigned package_file_mode(const std::filesystem::path& package_dir);

// Succeeds when `package_dir` is an existing folder (links followed).
// Otherwise, also when its attributes cannot be read or a file holds its
// name, fails with kPackageFolderGone.
Result<void> check_package_folder(const std::filesystem::path& package_dir);

// `check_package_folder` for the writers whose errors are core::ProjectErrors:
// Io naming `package_dir` with kPackageFolderGone.
Result<void, core::ProjectError> check_package_folder_io(const std::filesystem::path& package_dir);

// The folder `name` (one plain name: "assets", "media", "voiceovers", ...)
// directly inside the existing package folder `package_dir`, made when
// missing (with mode 0700 in a private package). Errors: kPackageFolderGone (checked first, and again when the
// folder cannot be made because its parent went); "not a plain folder name:
// <name>" for a name that is no plain name; "could not create the
// folder <path>: <the system's reason>" when it cannot be made or something
// that is no folder holds its name.
Result<std::filesystem::path> package_subfolder(const std::filesystem::path& package_dir, std::string_view name);

// `package_subfolder` for the writers whose errors are core::ProjectErrors
// (the package saver, transcripts, presets): Io naming the package folder
// with kPackageFolderGone when it is gone; Io naming the sub-folder with the
// system's reason when it cannot be made, or with "not a plain folder name".
Result<std::filesystem::path, core::ProjectError> package_subfolder_io(const std::filesystem::path& package_dir,
                                                                       std::string_view name);

// Writes `bytes` as the file `file_name` (a plain name) in the package's
// sub-folder `folder` (made as by `package_subfolder`; an empty `folder` is
// the package folder itself) through core::atomic_write with
// `package_file_mode`: a temporary name, flushed, renamed over the file, so a
// failure leaves the old file whole.
// Returns the file's path. Errors: those of `package_subfolder` or
// `check_package_folder`; "not a plain file name: <file_name>"
// for a name that is no plain name; the write's error as its display text.
Result<std::filesystem::path> write_into_package(const std::filesystem::path& package_dir, std::string_view folder,
                                                 std::string_view file_name, std::string_view bytes);

}  // namespace kr::project
