#pragma once
// Safe files: whole-file reads, writes that survive a crash, and names from
// documents confined to their folder.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/project_error.hpp"
#include "core/result.hpp"

namespace kr::core {

// Reads a whole file. A folder, a missing file or a read failure gives the
// system's error.
Result<std::string, std::error_code> read_file(const std::filesystem::path& path);

// The temporary name `atomic_write` uses: the last extension replaced by
// "tmp", or ".tmp" added when there is none ("project.json" -> "project.tmp",
// ".hidden" -> ".hidden.tmp"). A target that itself ends in ".tmp" gets
// ".tmp" added, so the temporary file never is the target.
std::filesystem::path atomic_write_temp_path(const std::filesystem::path& target);

// Writes `bytes` to the temporary name, flushes it and its folder to disk,
// renames it over `target` and flushes the folder again, so that a crash
// leaves either the complete old file or the complete new one.
// Errors: Io with the temporary path when writing fails, Io with the target
// when the rename fails (the temporary file is then left in place).
Result<void, ProjectError> atomic_write(const std::filesystem::path& target, std::string_view bytes);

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
