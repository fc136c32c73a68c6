#pragma once
// The music panel without drawing: what its jobs send back each frame, what a
// picked row or a submitted link starts, the recent list, an own favourite
// copied into the project, and the lines the panel shows. The state is
// `EditorState::music_panel` (app/editor/music_panel_state.hpp); the search, cover,
// download and link jobs run on threads of their own (library/music) and are
// only polled here, never waited for. GUI thread only.
//
// Every track job lands its file in the `assets` folder of the package
// `package_dir`, which it makes inside the existing package only; the name a
// job or a pick gives is a file name in that folder (or, for a built-in
// track, its asset name).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/repaint.hpp"
#include "core/result.hpp"
#include "library/music/music_download.hpp"
#include "library/music/music_track.hpp"
#include "app/editor/music_panel_state.hpp"

namespace kr::app {

// What a search or a track job whose thread ended without a reply leaves on
// the Jamendo or Link tab (the job is over then, not running for good).
inline constexpr std::string_view kSearchStoppedMessage = "The music search stopped without an answer.";
inline constexpr std::string_view kDownloadStoppedMessage = "The download stopped without an answer.";
// The longest recent list.
inline constexpr std::size_t kRecentTrackLimit = 30;
// How often the panel looks at its channels while a search or a track job
// runs, in seconds.
inline constexpr double kMusicJobRepaintSeconds = 0.15;

// The page a track's link square opens: its `shareUrl`, else (a Jamendo
// track) the Jamendo home page.
inline constexpr std::string_view kJamendoHomePage = "https://www.jamendo.com/";
std::string track_page_address(const library::Track& track);
// Whether the track has a page to open.
bool track_has_page(const library::Track& track);

// Copies of `first`'s tracks followed by copies of `second`'s.
std::vector<library::Track> collect_library_tracks(std::span<const library::Track> first,
                                                   std::span<const library::Track> second);

// One frame of the jobs, never blocking, in this order:
//  - the search: a failure becomes `list_error`; a reply of page 1 empties
//    `results` first, sets `loaded_page` and `total_pages`, starts the covers
//    of its tracks and appends them (a track already listed is listed again).
//    A search whose sender is gone without a reply ends with
//    kSearchStoppedMessage.
//  - every cover that arrived goes into `cover_files` (a later one for an id
//    replaces the earlier); a cover job whose sender is gone is dropped.
//  - the track job: the job becomes idle and `pending_track` none; a failure
//    goes to `link_error` for a link import, else to `list_error`; a file
//    name empties `link_text` (link import) or puts the pending track at the
//    top of the recent list (download), and is returned as this frame's
//    choice. A job whose sender is gone without a reply ends as a failure
//    with kDownloadStoppedMessage.
std::optional<std::string> poll_music_jobs(MusicPanelState& state, const core::RepaintRequest& repaint,
                                           const library::MusicHosts& hosts = {});

// The track job's end alone, as above: the editor's frame takes it whichever
// tab shows, so that a track downloaded or imported becomes the music (and
// is saved) though the panel is not drawn.
std::optional<std::string> take_music_track_job(MusicPanelState& state);

// Puts `track` at the front of the recent list, dropping every other entry
// of its id and every one after the kRecentTrackLimit-th, and saves the
// library file.
void push_recent_track(MusicPanelState& state, library::Track track);

// The first showing of the Jamendo, Favorites or Recent tab: marks the panel
// initialised, reads the library file, starts the covers of the favourites
// and recent tracks and searches page 1 of the query (popular tracks while
// it is empty). Later calls do nothing.
void initialise_music_panel(MusicPanelState& state, const core::RepaintRequest& repaint,
                            const library::MusicHosts& hosts = {});

// Starts the download of the Jamendo `track` into the package: the pending
// track, the job, the progress at -1, a fresh reply channel; clears
// `list_error`.
void start_track_download(MusicPanelState& state, const library::Track& track, const std::filesystem::path& package_dir,
                          core::RepaintRequest repaint, const library::MusicHosts& hosts = {});

// Starts the import of the audio file at `link` into the package: the job,
// the progress at -1, a fresh reply channel.
void start_link_import(MusicPanelState& state, std::string link, const std::filesystem::path& package_dir,
                       core::RepaintRequest repaint, const library::MusicHosts& hosts = {});

// The Link tab's submit: `link_text` trimmed of white space (Unicode) at both
// ends; a blank text does nothing; otherwise the import starts unless a track
// job runs, and `link_error` is cleared either way.
void submit_music_link(MusicPanelState& state, const std::filesystem::path& package_dir,
                       const core::RepaintRequest& repaint, const library::MusicHosts& hosts = {});

// The favourite the user kept from another project, copied into this
// package's `assets`: from the favourites folder (`download`, a plain name
// only), under track_audio_file_name(track) or, when that is taken, the next
// free name (`library::unique_file_path`), with its credit side file when it
// has one (a failure there is ignored). Returns the copy's file name.
// Errors: "Kestrova has no folder of favourites"; "The favourite "<name>" is
// missing; heart it again from a project that has it" (also for a `download`
// that is no plain name); the package helper's sentence when `assets` cannot
// be made ("the project folder no longer exists" when the package went);
// "Could not add the track: <reason>".
Result<std::string, std::string> use_own_favorite(const library::Track& track, const std::filesystem::path& package_dir);

// A row the list reported as picked: a built-in track gives its asset name;
// an own favourite its copy (`use_own_favorite`; a failure goes to
// `list_error`); a Jamendo track starts its download unless a track job runs
// and gives nothing yet.
std::optional<std::string> pick_music_track(MusicPanelState& state, const library::Track& track,
                                            const std::filesystem::path& package_dir, const core::RepaintRequest& repaint,
                                            const library::MusicHosts& hosts = {});

// A heart clicked on `track`: a favourite when no favourite has its id, else
// no longer one (the library file saved).
void toggle_music_favorite(MusicPanelState& state, const library::Track& track);

// Whether `track` is the music in use `current`: for a built-in track by
// asset base name, for any other by track_audio_file_name against the text
// after the last "/" of `current`. Exact; never without a current name.
bool is_current_track(const library::Track& track, std::optional<std::string_view> current);

// Whether some favourite has `id`.
bool is_music_favorite(const MusicPanelState& state, std::string_view id);

// "Downloading… 42 %" for a progress of 0.42 (at most 1, no decimals);
// "Downloading…" while the progress is below 0 (not reported yet).
std::string music_download_text(float progress);

// The Jamendo tab's status line: "Jamendo: " and the failure; else, while no
// result is listed, "Loading music…" during a search and "No music found."
// after one; none while results show.
std::optional<std::string> jamendo_status_line(const MusicPanelState& state);

// "Load more" shows while no search runs, after a reply, below the last page.
bool music_load_more_offered(const MusicPanelState& state);

// A search or a track job is in flight, so the panel asks for frames.
bool music_jobs_running(const MusicPanelState& state);

// Whether no track job runs.
bool music_job_idle(const MusicPanelState& state);

}  // namespace kr::app
