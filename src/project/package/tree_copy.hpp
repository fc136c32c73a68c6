#pragma once
// Copying folders and files into a package: the tree copy that importing a
// package and merging a recording use, and the single-file copy that brings a
// recording's files or a preset's assets in.
//
// Trees copied here may come from elsewhere, so symbolic links are never
// followed nor copied (a link loop cannot recurse, a link cannot pull an
// outside file into a package) and only folders and regular files are taken
// (a named pipe would block the copy). Copied files get owner write
// permission, so the package they land in can be saved.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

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

// Copies the folder `source` into `destination` (created with its parents),
// entry by entry in listing order, hidden files included, files in chunks of
// 4 MiB; each chunk is added to `progress.bytes`. The holes of a sparse file
// stay holes (and count as copied). The cancel flag is checked before each
// entry and each chunk (Cancelled; a partly written file stays). Files keep
// their permissions plus owner write. Links and special files are not
// copied: each is named in a warning on the `kr_project::package` logger and
// in the result, by its path relative to `source` ("/"-separated), in
// listing order. A destination inside the source is refused with Io.
// Errors: Io with the folder or file that could not be created, listed, read
// or written.
Result<std::vector<std::string>, core::ProjectError> copy_dir_recursive(const std::filesystem::path& source,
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

// Copies the regular file `source` to `destination`, which is created new:
// nothing already there (a link included) is replaced or written through,
// the source is not read through a link, and a named pipe does not block.
// Errors: Io with the source when it is a link (core::FileError), no regular
// file or cannot be read; Io with the destination when it exists or cannot
// be written (a part written is removed again).
Result<void, core::ProjectError> copy_regular_file(const std::filesystem::path& source,
                                                   const std::filesystem::path& destination);

// Where a file coming into `folder` goes without replacing anything there:
// `name` when no entry holds it or the regular file of that name already
// holds the same bytes as `file`; otherwise the first "<stem> <n>.<ext>" (n
// from 2; the extension from the last "." not at the start) that holds the
// same bytes, or else is free and not in `taken` (names the caller is about
// to use). `copy` is false when the bytes are there already. Neither file is
// read through a link; a link in `folder` holds its name like any entry.
struct IncomingPlacement {
  std::string name;
  bool copy = true;
};
IncomingPlacement place_incoming_file(const std::filesystem::path& file, const std::string& name,
                                      const std::filesystem::path& folder, const std::set<std::string>& taken = {});

}  // namespace kr::project
