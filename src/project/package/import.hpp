#pragma once
// Package paths and importing: choosing a free package name, and importing a
// package folder (the program's own or the other recorder's) into the
// projects folder. The copy itself is a tree copy (project/package/tree_copy.hpp).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/project_error.hpp"
#include "core/result.hpp"
#include "project/package/tree_copy.hpp"

namespace kr::project {

// The extension of package folders.
inline constexpr std::string_view kPackageExtension = "kestrova";

// The first of "<name>.kestrova", "<name> 2.kestrova", "<name> 3.kestrova", ...
// in `projects_folder` at which nothing exists, asked without following
// links (a dangling link takes its name; a path whose status cannot be read
// counts as free). Creates nothing.
std::filesystem::path unique_package_path(const std::filesystem::path& projects_folder,
                                          std::string_view name);

// Renames the folder `folder` to `unique_package_path(projects_folder,
// name)`, claiming the free name with the rename itself: nothing that
// appears there meanwhile (an empty folder included) is replaced, the next
// free name is taken instead. Errors: Io with the target.
Result<std::filesystem::path, core::ProjectError> rename_to_free_package_path(
    const std::filesystem::path& folder, const std::filesystem::path& projects_folder, std::string_view name);

// The name an imported package takes from its source folder: the last
// component without the text after its last "." (a leading "." alone stays),
// ill-formed UTF-8 replaced; "Imported" when there is no last component (a
// root, a path ending in "..").
std::string imported_package_name(const std::filesystem::path& source);

// The hidden folder an import copies into, in the projects folder, before
// the copy takes its package's name: this prefix and a new identifier.
inline constexpr std::string_view kImportStagingPrefix = ".import-";

// Whether `name` is that of an import's hidden folder: kImportStagingPrefix
// and ten letters or digits. A process killed during an import leaves one.
bool is_import_staging_name(std::string_view name);

// A package that `import_package` made.
struct ImportedPackage {
  std::filesystem::path path;
  // What of the source was not copied (links, which are never followed, and
  // special files), by path relative to the source ("/"-separated), in the
  // order met; each was named in a warning as well.
  std::vector<std::string> skipped;
};

// Copies the package folder `source` into `projects_folder` (created when
// missing) under the hidden name ".import-<new id>" (kImportStagingPrefix;
// copy_dir_recursive),
// then renames it to `unique_package_path(projects_folder,
// imported_package_name(source))` (never replacing what appeared there
// meanwhile: the next free name is taken then). Errors: NotAPackage when
// `source` is not a package, or when its project.json was not copied (a
// link); Io for the projects folder, a copy or the final rename (with the
// final path); Cancelled. On any failure the hidden folder is removed, so
// nothing is left.
Result<ImportedPackage, core::ProjectError> import_package(const std::filesystem::path& source,
                                                          const std::filesystem::path& projects_folder,
                                                          const ImportProgress& progress);

}  // namespace kr::project
