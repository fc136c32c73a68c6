#pragma once
// The state the music panel keeps between frames, one per open project: the
// search with its filters and pages, the cover images, the one track job (a
// Jamendo download or a link import) with its shared progress, the library
// file's watch, and the Link tab's field. Owned by the editor state and used
// on the GUI thread only; background jobs get copies of what they need and
// answer over the channels held here.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/jobs.hpp"
#include "core/progress_cell.hpp"
#include "library/music/music_download.hpp"
#include "library/music/music_library.hpp"
#include "library/music/music_search.hpp"
#include "library/music/music_track.hpp"

namespace kr::app {

// The tabs of the background-audio section, in the order they are shown.
enum class MusicTab : std::uint8_t { Library = 0, Jamendo = 1, Favorites = 2, Recent = 3, Link = 4 };

// The one track job that may be in flight.
struct MusicJobIdle {
  friend bool operator==(const MusicJobIdle&, const MusicJobIdle&) = default;
};
struct MusicJobLinkImport {
  friend bool operator==(const MusicJobLinkImport&, const MusicJobLinkImport&) = default;
};
struct MusicJobDownload {
  std::string id;  // the Jamendo track being downloaded
  friend bool operator==(const MusicJobDownload&, const MusicJobDownload&) = default;
};
using MusicJob = std::variant<MusicJobIdle, MusicJobLinkImport, MusicJobDownload>;

struct MusicPanelState {
  // The running track job's reply channel.
  std::optional<core::Receiver<library::MusicJobReply>> job_receiver;
  // The page asked for by the search in flight.
  std::uint32_t search_page_requested = 0;
  // The running search's reply channel; none while no search is in flight.
  std::optional<core::Receiver<library::MusicSearchMessage>> search_receiver;
  std::string query;           // the search field's text
  std::vector<library::Track> results;  // every loaded page, in the order received
  library::MusicLibraryWatch library;   // favourites and recent tracks
  // The cover jobs still running.
  std::vector<core::Receiver<library::CoverReady>> cover_receivers;
  std::string link_text;                  // the Link tab's address field
  std::optional<std::string> list_error;  // a failure shown on the Jamendo tab
  std::optional<library::Track> pending_track;     // the Jamendo track being downloaded
  std::optional<std::string> link_error;  // a failure shown on the Link tab
  MusicJob job = MusicJobIdle{};
  // The cover file of each track whose cover is on disk.
  std::unordered_map<std::string, std::filesystem::path> cover_files;
  // Shared with the running track job: -1 before it reports, else the
  // fraction done.
  std::shared_ptr<core::ProgressCell> job_progress = std::make_shared<core::ProgressCell>(0.0f);
  std::uint32_t loaded_page = 0;  // the page of the last search reply received
  std::uint32_t total_pages = 0;  // the pages the last search reply announced
  bool instrumental_only = true;
  bool include_noncommercial = false;
  bool initialised = false;  // set by the first showing of a listing tab
  MusicTab tab = MusicTab::Library;
};

// Starts a search of the panel's `query` with its two filters for `page` on
// a thread of its own, which sends one message and asks for a repaint. The
// new receiver replaces `search_receiver` (a late reply of an earlier search
// is dropped unseen), `search_page_requested` becomes `page` and
// `list_error` is cleared. Without a backend (net::backend_available)
// nothing starts: the earlier search is dropped and `list_error` is the
// sentence that says why. On the GUI thread.
void spawn_jamendo_search(MusicPanelState& state, core::RepaintRequest repaint, std::uint32_t page);

// Starts a cover job for those of `tracks` that need one (tracks_needing_covers
// over the panel's `cover_files`) and appends its receiver to the panel's
// `cover_receivers`; also for an empty list. Does nothing without a cover
// folder. On the GUI thread.
void spawn_cover_downloads(MusicPanelState& state, core::RepaintRequest repaint, std::span<const library::Track> tracks,
                           const library::MusicHosts& hosts = {});

}  // namespace kr::app
