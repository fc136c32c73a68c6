#pragma once
// Package paths and the copying of package folders: choosing a free package
// name, importing a package folder (the program's own or the other
// recorder's) into the projects folder, and the folder and file copies it and
// the merging of recordings use.
//
// Trees copied here may come from elsewhere, so symbolic links are never
// followed nor copied (a link loop cannot recurse, a link cannot pull an
// outside file into a package) and only folders and regular files are taken
// (a named pipe would block the copy). Copied files get owner write
// permission, so the package they land in can be saved.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/jobs.hpp"
#include "core/project_error.hpp"
#include "core/result.hpp"

namespace kr::project {

// Shared between an import and the thread that started it: `bytes.done()`
// grows by each chunk written, `bytes.total()` is set once before copying
// starts; either thread may cancel. Copies share the same state.
struct ImportProgress {
  core::Progress bytes;
  core::CancelFlag cancel;
};

// The extension of package folders.
inline constexpr std::string_view kPackageExtension = "kestrova";

// The first of "<name>.kestrova", "<name> 2.kestrova", "<name> 3.kestrova", ...
// in `projects_folder` at which nothing exists (a path whose status cannot be
// read counts as free). Creates nothing.
std::filesystem::path unique_package_path(const std::filesystem::path& projects_folder,
                                          std::string_view name);

// The name an imported package takes from its source folder: the last
// component without the text after its last "." (a leading "." alone stays),
// ill-formed UTF-8 replaced; "Imported" when there is no last component (a
// root, a path ending in "..").
std::string imported_package_name(const std::filesystem::path& source);

// Copies the package folder `source` into `projects_folder` (created when
// missing) under the hidden name ".import-<new id>", then renames it to
// `unique_package_path(projects_folder, imported_package_name(source))` and
// returns that path. Errors: NotAPackage when `source` is not a package; Io
// for the projects folder, a copy or the final rename (with the final path);
// Cancelled. On any failure the hidden folder is removed, so nothing is left.
Result<std::filesystem::path, core::ProjectError> import_package(const std::filesystem::path& source,
                                                                 const std::filesystem::path& projects_folder,
                                                                 const ImportProgress& progress);

// Copies the folder `source` into `destination` (created with its parents),
// entry by entry in listing order, hidden files included, files in chunks of
// 4 MiB; each chunk is added to `progress.bytes`. The cancel flag is checked
// before each entry and each chunk (Cancelled; a partly written file stays).
// Files keep their permissions plus owner write. Links and special files are
// skipped. A destination inside the source is refused with Io.
// Errors: Io with the folder or file that could not be created, listed, read
// or written.
Result<void, core::ProjectError> copy_dir_recursive(const std::filesystem::path& source,
                                                    const std::filesystem::path& destination,
                                                    const ImportProgress& progress);

// The bytes `copy_dir_recursive` would copy: the sizes of the regular files
// below `folder`, links not followed. 0 for a folder that cannot be listed;
// entries that cannot be asked count 0. Never fails.
std::uint64_t directory_size(const std::filesystem::path& folder);

// Copies one file into a package (merging a recording into a project brings
// its files in this way): creates the destination's parent folders (Io with
// the folder), then copies, replacing an existing destination (Io with the
// destination).
Result<void, core::ProjectError> copy_file_creating_parent(const std::filesystem::path& source,
                                                           const std::filesystem::path& destination);

}  // namespace kr::project
