#pragma once
// A project package read into memory, and the reading of a package folder.
//
// A package is a folder (extension "kestrova") holding:
//   project.json            the project document (envelope), the one file that
//                           must be readable; project.json.bak its previous copy
//   meta.json               the package header (PackageMeta)
//   recording-markers.json  the recording's chapter markers (a JSON list)
//   data/                   one envelope file per entry of the project's `data`
//                           map, named after the entry
//   recording/              the recorder's output, with metadata.json
//   transcripts/ media/ assets/ QuickLook/  left to their own modules
//
// Every job that needs a package's contents (transcription, appending, share,
// the extension check) and the edit session read it through
// `read_package_files`, and hand the same record to `save_package`
// (project/package/save_package.hpp).

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/project_error.hpp"
#include "core/result.hpp"
#include "project/document/package_meta.hpp"
#include "project/document/project.hpp"
#include "project/recording/recording_metadata.hpp"

namespace kr::project {

// The package's document, in the package folder itself.
inline constexpr std::string_view kProjectFileName = "project.json";

struct PackageFiles {
  // The project of project.json, its `data` map completed from the files of
  // the `data` folder.
  Project project;
  // The package folder, as the caller gave it.
  std::filesystem::path path;
  // The header of meta.json, or `new_package_meta()` when there is none or it
  // does not read.
  PackageMeta meta;
  // The elements of the list in recording-markers.json, in file order; empty
  // when the file is missing or unusable.
  std::vector<core::Json> markers;
  // recording/metadata.json; absent when that file does not exist.
  std::optional<RecordingMetadata> recording;
  // True unless the format version of project.json is at least two
  // characters long and begins with "4." (the edit session calls this its
  // older format): "3.0.0" and "4" are legacy, "4.0.0" and "4.1" are not.
  bool legacy = false;

  // meta.json or recording-markers.json was there but could not be read, so
  // `meta` or `markers` holds the default. While set, `save_package` leaves
  // that file as it is instead of replacing its unread content by the
  // default. A caller that means to replace the file (it gave the package a
  // new header or new markers on purpose) clears the flag.
  bool meta_unreadable = false;
  bool markers_unreadable = false;

  // The names of the `data` folder's files that were read as entries of
  // `project.data`. `save_package` removes such a file once its entry has
  // left the map, and leaves every other file of the folder alone.
  std::set<std::string> data_files;
};

// True when `path` is a folder and `path / kProjectFileName` is a regular file,
// both asked following links; any error while asking counts as false.
bool is_project_package(const std::filesystem::path& path);

// The folder of the recorder's output: the package folder joined with
// "recording".
std::filesystem::path package_recording_dir(const PackageFiles& package);

// Reads the package folder `path` into a record it owns. Nothing inside the
// package is read through a symbolic link, nothing but regular files is
// opened (a named pipe never blocks the read), and no JSON file of more than
// core::kJsonFileLimit is read (see core::read_file_below).
//
// Strict: the folder must be a package (else NotAPackage with the path);
// project.json must be a readable regular file of UTF-8, not a link (else Io
// with its path), an envelope (else Json with its path) and a document
// `deserialize_project` accepts (else its UnsupportedVersion or SuperJson);
// recording/metadata.json, when it exists, must load (else the Io or Json
// error of `load_recording_metadata`).
//
// Lenient: a missing or unusable meta.json gives the default header; a
// `data` folder that cannot be listed adds nothing; each file of it that
// reads as an envelope sets the `data` entry of its file name, in listing
// order, replacing the value of an entry of that name in place (and its name
// joins `data_files`); sub-folders, other unreadable files, names that are
// not UTF-8 and files named *.tmp (temporary files of an unfinished save) are
// skipped; a missing or unusable recording-markers.json, or one whose
// document is no list, gives no markers. The `meta` part of every envelope is
// ignored. What is refused (a link, a special file, a file too large, a name
// that is not UTF-8; a `data` or `recording` folder that is a link, which
// then counts as not there) is named in a warning on the
// `kr_project::package` logger; files that are there but do not parse are
// skipped in silence.
//
// Only reads; any number of reads may run at once.
Result<PackageFiles, core::ProjectError> read_package_files(const std::filesystem::path& path);

// True for a name of the `data` folder that ends in ".tmp" in any letter
// case: the temporary name of an unfinished write, never an entry.
bool is_temporary_data_name(std::string_view name);

}  // namespace kr::project
