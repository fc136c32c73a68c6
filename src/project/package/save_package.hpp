#pragma once
// Saving a package: the project, its header, its markers and its `data` map
// written back into the package folder.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/project_error.hpp"
#include "core/result.hpp"
#include "project/package/package_files.hpp"

namespace kr::project {

// Writes `package` into its folder. The record is only read: the new
// `lastSavedAt` (now, in UTC) exists only in the written file.
//
// Every file is first encoded in memory; a document holding what would not
// read back fails the save with SuperJson naming the file and the value's
// path before anything is written: a NaN or an infinite number (JSON has no
// such numbers, and null in their place would not open again), a value
// nested deeper than the reader's 127 levels once inside its file, a text or
// a key that is not valid UTF-8.
//
// Nothing inside the package is read or written through a symbolic link:
// every file is written through a temporary file of its own, created new
// (see core::atomic_write), and a link in a file's place is replaced, not
// followed. In this order:
//  0. a package folder that is not there (deleted or moved while open) ends
//     the save with Io naming it, "the project folder no longer exists":
//     a save never makes the package folder again; a `data` that is not a
//     real folder (a link to one included) ends the save with Io naming it,
//     before anything is written;
//  1. project.json, when there is one, is copied to project.json.bak (a
//     failure, also a project.json that is a link or no regular file, gives
//     Io with the backup's path; nothing else has changed);
//  2. the `data` folder is created inside the package folder, which must
//     still be there (project/package_folder.hpp; Io with its path) and
//     each entry of the
//     project's `data` map whose name is a plain file name (not empty, "." or
//     "..", no "/", "\", drive prefix or NUL, not ending in ".tmp") is written
//     to data/<name> as an envelope of its value; other entries live on in
//     project.json only;
//  3. project.json (dates `createdAt`, `updatedAt`, `lastSavedAt` annotated),
//     the commit point of the save;
//  4. the data files of entries that have left the map are removed: those
//     the record read as entries (`data_files`) and those the save before
//     wrote (the `data` keys of the project.json it replaced). Every other
//     file of the folder stays. Failures to remove are only logged;
//  5. meta.json (date `createdAt`), unless `meta_unreadable`;
//  6. recording-markers.json (the list of markers), unless
//     `markers_unreadable`;
//  7. the temporary files that saves cut short left
//     (`package_leftover_temporaries`) and that no running save holds are
//     removed (as entries: a link among them is removed, not followed).
// The first failure ends the save: earlier files stay written, later ones
// keep their old content. Nothing else in the folder is touched.
//
// One save of a folder runs at a time in the process: a second call for the
// same folder (by its canonical path) waits for the first. There is no other
// shared state, so a child process may save as well.
// On success, the project file's size and modification time as written,
// taken from the temporary file before it was renamed into place: a look at
// the project file after the rename could find one that another window
// wrote meanwhile.
struct SavedProjectFile {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
};
Result<SavedProjectFile, core::ProjectError> save_package(const PackageFiles& package);

// The temporary files that saves cut short left in the package `folder`:
// those of project.json, project.json.bak, meta.json and
// recording-markers.json in the folder itself, and the *.tmp files of its
// `data` folder. Entries are listed without following links; folders are
// not listed; a folder that cannot be listed adds nothing. A save in
// progress holds its own (core/work_file_hold.hpp): whoever removes them
// removes only those nobody holds (core::remove_unheld_work_file), as
// `save_package` and the sweep at start do.
std::vector<std::filesystem::path> package_leftover_temporaries(const std::filesystem::path& folder);

// Whether `document` can be written as the package document file
// `file_label` and read back: the first value in document order that could
// not fails with SuperJson "cannot write <file label>: the value at <path> is
// NaN, which JSON cannot hold" (also "infinity", "negative infinity"), "...
// nests deeper than 127 levels", "the text at <path> is not valid UTF-8" or
// "the key at <path> ...". Values written by the records while a
// KeepNonFiniteNumbers is alive keep their non-finite numbers for this check.
Result<void, core::ProjectError> check_package_document(std::string_view file_label, const core::Json& document);

// The text of one package document file, as `save_package` writes them:
// refuses what would not read back (check_package_document), then
// integerizes, annotates the set `date_paths` and lays out the envelope (an
// encoder error also gives SuperJson).
Result<std::string, core::ProjectError> encode_package_document(
    std::string_view file_label, core::Json document, std::span<const std::string_view> date_paths);

}  // namespace kr::project
