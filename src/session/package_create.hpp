#pragma once
// Turning a finished recording folder into a project package: a new
// "<name>.kestrova" folder in the projects folder, the recording moved into
// its "recording" folder, and a project document, meta file and recording
// markers written beside it.
//
// A new package holds:
//   data/                   one file per entry of the project's `data` map
//                           (a new project has `recordingFlags`, an empty list)
//   QuickLook/              empty; the preview image lands here later
//   assets/                 empty; preset asset files are copied here
//   recording/              the recorder's folder, moved here
//   project.json, meta.json, recording-markers.json   written by the saver

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/project_error.hpp"
#include "core/result.hpp"
#include "project/config/config.hpp"
#include "project/package/package_files.hpp"
#include "project/timeline/chapter.hpp"
#include "session/session_error.hpp"

namespace kr::session {

struct NewPackageOptions {
  // The configuration to start from; the default configuration when absent.
  std::optional<project::Config> start_config;
  // The wanted project name before cleaning.
  std::string title;
  // Where the package is created (normally `projects_dir()`).
  std::filesystem::path projects_dir;
  // Chapter marker times in ms of recorded time (pauses excluded), in the
  // order they were set.
  std::vector<double> markers;
  // Build the input timeline and the automatic zooms.
  bool auto_zoom = false;
  // Show the recording inside a device mockup (an iPhone recording).
  bool device_frame = false;
};

// Removes a folder with everything in it; `std::filesystem::remove_all`
// normally. Tests hand in one that fails.
using FolderRemover = std::function<std::error_code(const std::filesystem::path&)>;
std::error_code remove_folder_tree(const std::filesystem::path& folder);

// The user's projects folder ("~/Documents/Kestrova Projects" from the
// per-user folders table; "$HOME/Kestrova Projects", or "./Kestrova
// Projects" without a HOME, when the table has none). Creates nothing.
std::filesystem::path projects_dir();

// The base name of a package folder made from a title: the eleven characters
// ? / \ * " ' ` . < > | and every control character (U+0000-U+001F, U+007F)
// removed, Unicode white space trimmed from both ends, "Recording" when
// nothing is left, and at most the first 100 characters kept. Ill-formed
// UTF-8 is replaced by U+FFFD.
std::string sanitize_project_name(std::string_view title);

// How a folder was moved.
struct FolderMove {
  // The rename failed (another file system) and the folder was copied.
  bool copied = false;
  // After a complete copy the source could not be removed: it is still
  // there, whole or in part, and the destination holds the complete copy.
  std::optional<core::ProjectError> source_left;
};

// Moves `source` to `destination`: a rename when it can be, else a copy of
// the tree (links and special files are not copied, with a warning) followed
// by removing the source. A failed copy is the error (what was copied so far
// stays); a failed removal after a complete copy is not: it is reported in
// `source_left`, since the destination then holds the only complete copy.
Result<FolderMove, core::ProjectError> move_folder(const std::filesystem::path& source,
                                                  const std::filesystem::path& destination,
                                                  const FolderRemover& remover = remove_folder_tree);

// "Chapter <n>" at `time_ms`, n its 1-based place in `chapters`, with a new
// identifier and no card, appended.
void push_numbered_chapter(std::vector<project::Chapter>& chapters, double time_ms);

// The chapters of a recording of `duration_ms` from its marker times: the
// finite markers from 1000 to duration - 1000 (both included), ascending,
// each dropped when less than 1000 ms after the last one taken; then
// "Chapter 1" at 0 and one chapter per marker taken. No marker taken gives no
// chapters at all.
std::vector<project::Chapter> chapters_from_markers(const std::vector<double>& markers, double duration_ms);

// The background image of a new package when the system has no wallpaper.
std::string fallback_wallpaper();

// The marker record of a marker `offset_ms` after `start_unix_ms`: a new
// `id`, then the moment as `date`, in UTC with three digits of milliseconds
// and "Z", or an empty text when the moment is not a date (not finite, or
// beyond the four-digit years).
core::Json new_marker_record(double start_unix_ms, double offset_ms);

// Makes a package of the recording folder `recording_folder` in
// `options.projects_dir` and saves it. Errors, each with the state left:
// - "reading recording metadata" above the metadata's error: nothing changed;
// - "creating <projects folder>" above the I/O error: nothing changed;
// - the I/O error of making `data`, `QuickLook` or `assets`: the package
//   folder may exist, partly filled; the recording is untouched;
// - "moving the recording into the package" above the move's error: the
//   package folder with its empty folders, the recording untouched or partly
//   copied;
// - "saving the package; the recording is now in <folder>" above the save's
//   error: the recording stays in the package, nothing is moved back.
// When the recording was copied to another file system and the original
// could not be removed, a warning says so and the package is still made.
// Input events that cannot be read only leave out the automatic zooms.
Result<project::PackageFiles, SessionError> create_package(const std::filesystem::path& recording_folder,
                                                          const NewPackageOptions& options,
                                                          const FolderRemover& remover = remove_folder_tree);

}  // namespace kr::session
