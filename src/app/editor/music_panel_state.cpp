// The music panel's jobs that start from its state: a search of the
// panel's query and the covers its tracks still lack.

#include "app/editor/music_panel_state.hpp"

#include <utility>

#include "net/backend_settings.hpp"

namespace kr::app {

void spawn_jamendo_search(MusicPanelState& state, core::RepaintRequest repaint, std::uint32_t page) {
  if (auto backend = net::backend_available(); !backend) {
    state.search_receiver.reset();
    state.list_error = backend.error().text();
    return;
  }
  auto [sender, receiver] = core::make_channel<library::MusicSearchMessage>();
  core::spawn_named("jamendo-search", [sender = std::move(sender), query = state.query, page,
                                       instrumental = state.instrumental_only,
                                       noncommercial = state.include_noncommercial,
                                       repaint = std::move(repaint)]() mutable {
    sender.send(library::jamendo_search(query, page, instrumental, noncommercial));
    core::request_repaint(repaint);
  }).detach();
  state.search_receiver = std::move(receiver);
  state.search_page_requested = page;
  state.list_error.reset();
}

void spawn_cover_downloads(MusicPanelState& state, core::RepaintRequest repaint, std::span<const library::Track> tracks,
                           const library::MusicHosts& hosts) {
  auto folder = library::jamendo_cover_folder();
  if (!folder) return;
  std::vector<library::CoverJob> jobs = library::tracks_needing_covers(tracks, state.cover_files, hosts);
  auto [sender, receiver] = core::make_channel<library::CoverReady>();
  core::spawn_named("music-covers", [sender = std::move(sender), folder = std::move(*folder), jobs = std::move(jobs),
                                     repaint = std::move(repaint)]() mutable {
    library::cover_download_worker(std::move(sender), std::move(folder), std::move(jobs), std::move(repaint));
  }).detach();
  state.cover_receivers.push_back(std::move(receiver));
}

}  // namespace kr::app
