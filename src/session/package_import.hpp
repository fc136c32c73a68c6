#pragma once
// Opening the other screen recorder's packages: folders with the extension
// "ruzadevoridi" and the same inner layout as this program's packages become
// "kestrova" packages in the projects folder.

#include <filesystem>

#include "core/result.hpp"
#include "project/package/tree_copy.hpp"
#include "session/session_error.hpp"

namespace kr::session {

// The package to open for a path the user chose. A path whose last component
// has not exactly the extension "ruzadevoridi" (after its last ".", which
// must not be its first character) comes back unchanged without touching
// the disk. A package of that kind directly in `projects_folder` is renamed
// in place to "<its name>.kestrova" (or "<its name> 2.kestrova" and so on);
// one anywhere else is copied into the projects folder (`import_package`,
// which reports to `progress`) and the source is left as it was.
// Errors: "renaming <path> to .kestrova" above the rename's I/O error (the
// package keeps its name); "importing <path>" above the copy's error,
// NotAPackage for a folder without project.json (nothing is left behind).
Result<std::filesystem::path, SessionError> import_ruzadevoridi_package(
    const std::filesystem::path& path, const project::ImportProgress& progress,
    const std::filesystem::path& projects_folder);

// The same in the user's projects folder (`projects_dir()`).
Result<std::filesystem::path, SessionError> import_ruzadevoridi_package(const std::filesystem::path& path,
                                                                         const project::ImportProgress& progress);

}  // namespace kr::session
