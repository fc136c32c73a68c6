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
#include "studio/music_download.hpp"
#include "studio/music_library.hpp"
#include "studio/music_search.hpp"
#include "studio/music_track.hpp"

namespace kr::studio {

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
  std::optional<core::Receiver<MusicJobReply>> job_receiver;
  // The page asked for by the search in flight.
  std::uint32_t search_page_requested = 0;
  // The running search's reply channel; none while no search is in flight.
  std::optional<core::Receiver<MusicSearchMessage>> search_receiver;
  std::string query;           // the search field's text
  std::vector<Track> results;  // every loaded page, in the order received
  MusicLibraryWatch library;   // favourites and recent tracks
  // The cover jobs still running.
  std::vector<core::Receiver<CoverReady>> cover_receivers;
  std::string link_text;                  // the Link tab's address field
  std::optional<std::string> list_error;  // a failure shown on the Jamendo tab
  std::optional<Track> pending_track;     // the Jamendo track being downloaded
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

}  // namespace kr::studio
