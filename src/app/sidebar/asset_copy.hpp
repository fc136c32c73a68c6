#pragma once
// Bringing a file the user chose into the open package's `assets` folder, so
// that the project keeps working when the original moves.

#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace kr::app {

// Copies `source` into the `assets` folder of the package `package_dir` under
// its own file name (invalid UTF-8 replaced) and returns that name. The
// folder is made inside the existing package only (a package that is gone
// gives "the project folder no longer exists" and nothing is written). A
// file of the same name is replaced through a temporary name, so a copy that
// fails leaves the old file whole. A file that already is that asset is used
// as it is. Errors: a name that is no plain file name, a source that cannot
// be read, a target that cannot be written.
Result<std::string> copy_into_assets(const std::filesystem::path& package_dir, const std::filesystem::path& source);

}  // namespace kr::app
