#pragma once
// Work files held while in use. A job's work file (a hidden partial export,
// a scratch folder in the temporary folder, an import's staging folder) is
// held by the process using it through an exclusive lock on the entry
// itself, which the system lets go when the process ends, however it ends.
// The sweep at start removes only what nobody holds, so it can take every
// work file a killed process left at once, however young, and never one
// that another running instance is still using.

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/posix_file.hpp"
#include "core/result.hpp"

namespace kr::core {

// The hold on one work file or folder; let go when the value goes. Holding
// keeps a descriptor of the entry open (closed on exec, so children do not
// inherit it). Move-only; an empty hold holds nothing.
class WorkFileHold {
 public:
  WorkFileHold() = default;

  // Holds the entry that `fd` (a descriptor of a file or folder this
  // process opened at `path`, which the caller keeps and may close) is.
  // Fails with
  // `resource_unavailable_try_again` when another holder has it (a sweep
  // that is about to remove it), and with `no_such_file_or_directory` when
  // `path` no longer names that entry (a sweep removed it in between): a
  // creator then makes a new one under another name.
  static Result<WorkFileHold, std::error_code> take(int fd, const std::filesystem::path& path);
  // Opens `path` (a file or a folder, not through a link) and holds it, as
  // `take`.
  static Result<WorkFileHold, std::error_code> open(const std::filesystem::path& path);

  bool holds() const { return entry_.valid(); }

 private:
  explicit WorkFileHold(FileDescriptor entry) : entry_(std::move(entry)) {}
  static Result<WorkFileHold, std::error_code> hold(FileDescriptor entry, const std::filesystem::path& path);
  FileDescriptor entry_;
};

// Creates the folder "<prefix>-XXXXXX" (six random letters or digits) in
// `parent` with mode 0700 and holds it. Errors: the system's error.
Result<std::pair<std::filesystem::path, WorkFileHold>, std::error_code> make_held_work_folder(
    const std::filesystem::path& parent, std::string_view prefix);

// Removes the work file or folder `path` (a link as a link) unless a
// running process holds it, holding it while it goes so that its creator
// cannot take it meanwhile. True when it went; false when it is held or
// could not be removed (`error` then says why; it stays empty for a held
// one).
bool remove_unheld_work_file(const std::filesystem::path& path, std::error_code& error);

}  // namespace kr::core
