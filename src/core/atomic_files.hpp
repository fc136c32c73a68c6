#pragma once
// Writing several files that belong together, so that a failure part way
// leaves the old set in place (see core/files.hpp for the single-file
// `atomic_write`, which shares the temporary files and their names).

#include <filesystem>
#include <span>
#include <string_view>

#include "core/project_error.hpp"
#include "core/result.hpp"

namespace kr::core {

// One file of `atomic_write_files`: its path, all of its bytes and the
// permission bits it is created with (less the process's umask).
struct FileWrite {
  std::filesystem::path target;
  std::string_view bytes;
  unsigned mode = 0644;
};

// Writes each file to a temporary file beside its target first (as
// `atomic_write` does), and only once every one of them is written and
// flushed renames them over their targets in the order given. A failed write
// leaves every target as it was; a failed rename stops there (the targets
// before it are replaced, those after it keep their old files), so put the
// file whose presence makes the set count last. Temporary files are removed
// either way. Errors: as `atomic_write`.
Result<void, ProjectError> atomic_write_files(std::span<const FileWrite> files);

}  // namespace kr::core
