#pragma once
// The one sweep at start of the work files that a process killed in the
// middle of a job leaves behind (a kill during an import left a staging
// folder of 297 MB, ten kills during exports 91 MB of partial files): each
// owner names its own files, the sweep finds them.
//
//   folder                      what goes
//   the projects folder         import staging folders (".import-<id>",
//                               project::is_import_staging_name) and the
//                               hidden partial files of exports
//                               (".<name>.partial-XXXXXX.<ext>",
//                               media::is_partial_output_name)
//   the temporary folder        chapter metadata folders of this user
//                               ("kr-chapters-XXXXXX",
//                               media::is_chapter_folder_name), decoders'
//                               scratch folders ("kr-seek-XXXXXX",
//                               media::is_scratch_folder_name) and the
//                               stand-in cache folders of a user without a
//                               home ("kestrova-audio-XXXXXX" and
//                               "kestrova-assets-XXXXXX",
//                               platform::is_stand_in_folder_name; the
//                               recordings' stand-in stays)
//   the update work folder      partial downloads ("<package>.part",
//                               update::kPartialDownloadSuffix)
//   each project package in     the temporary files of saves cut short
//   the projects folder and in  (project::package_leftover_temporaries:
//   the recent list             "project.<random>.tmp", "data/*.tmp", ...)
//
// A work file in use is held by its process (core/work_file_hold.hpp), so
// whatever nobody holds goes, however young: another running Kestrova's
// work stays, a killed one's does not. Entries are looked at without
// following links: a link is removed as a link, and only real folders are
// emptied. Nothing else in these folders is touched.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

namespace kr::app {

struct WorkFileFolders {
  std::optional<std::filesystem::path> projects;
  std::optional<std::filesystem::path> temporary;
  std::optional<std::filesystem::path> update;
  // Packages outside the projects folder whose temporary files go too (the
  // recent list).
  std::vector<std::filesystem::path> packages;
};

// The folders of this user (platform::user_folders, the system's temporary
// folder, update::update_work_folder, the recent list of the prefs); a
// folder that cannot be named is none.
WorkFileFolders work_file_folders();

// Removes the work files of `folders` that no running process holds and
// returns how many entries went. A folder that is missing or cannot be
// listed is skipped; failures to remove are logged warnings. Blocks until
// done.
std::size_t sweep_work_files(const WorkFileFolders& folders);

// The start's sweep: `sweep_work_files` of `work_file_folders()` on the
// thread "work-file-sweep".
void spawn_work_file_sweep();

}  // namespace kr::app
