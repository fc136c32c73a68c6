#pragma once
// Saving a package: the project, its header, its markers and its `data` map
// written back into the package folder.

#include <span>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/project_error.hpp"
#include "core/result.hpp"
#include "project/package/package_files.hpp"

namespace kr::project {

// Writes `package` into its folder. The record is only read: the new
// `lastSavedAt` (now, in UTC) exists only in the written file.
//
// Every file is first encoded in memory; a document holding a NaN or an
// infinite number fails the save with SuperJson naming the file and the
// number's path before anything is written (JSON has no such numbers, and a
// file written with null in their place would not open again).
//
// Then, in this order, each file through a temporary name and a rename:
//  1. project.json, when there is one, is copied to project.json.bak (a
//     failure gives Io with the backup's path; nothing else has changed);
//  2. the `data` folder is created (Io with its path) and each entry of the
//     project's `data` map whose name is a plain file name (not empty, "." or
//     "..", no "/", "\", drive prefix or NUL, not ending in ".tmp") is written
//     to data/<name> as an envelope of its value; other entries live on in
//     project.json only;
//  3. project.json (dates `createdAt`, `updatedAt`, `lastSavedAt` annotated),
//     the commit point of the save;
//  4. files of the `data` folder that name no entry of the map any more
//     (left-over temporary files among them) are removed; failures to remove
//     are only logged;
//  5. meta.json (date `createdAt`), unless `meta_unreadable`;
//  6. recording-markers.json (the list of markers), unless
//     `markers_unreadable`.
// The first failure ends the save: earlier files stay written, later ones
// keep their old content. Nothing else in the folder is touched.
//
// One save of a folder runs at a time in the process: a second call for the
// same folder (by its canonical path) waits for the first. There is no other
// shared state, so a child process may save as well.
Result<void, core::ProjectError> save_package(const PackageFiles& package);

// The text of one package document file, as `save_package` writes them:
// refuses non-finite numbers (SuperJson: "<file label>: the number at
// <path> is NaN ..."), then integerizes, annotates the set `date_paths` and
// lays out the envelope (an encoder error also gives SuperJson).
Result<std::string, core::ProjectError> encode_package_document(
    std::string_view file_label, core::Json document, std::span<const std::string_view> date_paths);

}  // namespace kr::project
