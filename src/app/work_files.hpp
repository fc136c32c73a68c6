#pragma once
// The one sweep at start of the work files that a process killed in the
// middle of a job leaves behind (a kill during an import left a staging
// folder of 297 MB): each owner names its own files, the sweep finds them.
//
//   folder                      what goes
//   the projects folder         import staging folders (".import-<id>",
//                               project::is_import_staging_name) and the
//                               hidden partial files of exports
//                               (".<name>.partial-XXXXXX.<ext>",
//                               media::is_partial_output_name)
//   the temporary folder        chapter metadata folders of this user
//                               ("kr-chapters-XXXXXX",
//                               media::is_chapter_folder_name)
//   the update work folder      partial downloads ("<package>.part",
//                               update::kPartialDownloadSuffix)
//
// Only what was last changed before the given time goes, so that work this
// process or another running one started since stays. Entries are looked at without following
// links: a link is removed as a link, and only real folders are emptied.
// Nothing else in these folders is touched.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>

namespace kr::app {

struct WorkFileFolders {
  std::optional<std::filesystem::path> projects;
  std::optional<std::filesystem::path> temporary;
  std::optional<std::filesystem::path> update;
};

// The folders of this user (platform::user_folders, the system's temporary
// folder, update::update_work_folder); a folder that cannot be named is none.
WorkFileFolders work_file_folders();

// Removes the stale work files of `folders` last changed (their own entry,
// a link's included) before `before` and returns how many entries went. A folder that is missing or cannot be
// listed is skipped; failures to remove are logged warnings. Blocks until
// done.
std::size_t sweep_stale_work_files(const WorkFileFolders& folders, std::chrono::system_clock::time_point before);

// How long a work file stays untouched before the start's sweep takes it
// for a killed job's: another running Kestrova may be using it until then
// (an export reads its chapter folder for as long as it runs, and an
// import's staging folder keeps its time while files go in deep inside).
inline constexpr std::chrono::hours kWorkFileStaleAfter{24};

// The start's sweep: `sweep_stale_work_files` of `work_file_folders()` with
// the time of the call less `kWorkFileStaleAfter`, on the thread
// "work-file-sweep".
void spawn_work_file_sweep();

}  // namespace kr::app
