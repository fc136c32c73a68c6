#include "app/sidebar/music_panel_rules.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/files.hpp"
#include "core/utf8.hpp"
#include "library/music/music_credit.hpp"
#include "library/music/music_files.hpp"
#include "library/music/music_library.hpp"
#include "library/music/music_link.hpp"
#include "library/music/music_names.hpp"
#include "platform/paths.hpp"
#include "project/package_folder.hpp"
#include "session/assets.hpp"

namespace kr::app {

namespace fs = std::filesystem;

namespace {

void poll_search(MusicPanelState& state, const core::RepaintRequest& repaint, const library::MusicHosts& hosts) {
  if (!state.search_receiver) return;
  core::Received<library::MusicSearchMessage> received = state.search_receiver->try_recv();
  if (received.status == core::RecvStatus::Empty) return;
  state.search_receiver.reset();
  if (received.status == core::RecvStatus::Closed) {
    state.list_error = std::string(kSearchStoppedMessage);
    return;
  }
  library::MusicSearchMessage& message = *received.value;
  if (!message) {
    state.list_error = std::move(message.error());
    return;
  }
  if (state.search_page_requested == 1) state.results.clear();
  state.loaded_page = state.search_page_requested;
  state.total_pages = message->totalPages;
  spawn_cover_downloads(state, repaint, message->results, hosts);
  for (library::Track& track : message->results) state.results.push_back(std::move(track));
}

void poll_covers(MusicPanelState& state) {
  std::erase_if(state.cover_receivers, [&](core::Receiver<library::CoverReady>& receiver) {
    for (;;) {
      core::Received<library::CoverReady> received = receiver.try_recv();
      if (received.status == core::RecvStatus::Value) {
        state.cover_files[received.value->id] = std::move(received.value->path);
        continue;
      }
      return received.status == core::RecvStatus::Closed;
    }
  });
}

std::optional<std::string> poll_track_job(MusicPanelState& state) {
  if (!state.job_receiver) return std::nullopt;
  core::Received<library::MusicJobReply> received = state.job_receiver->try_recv();
  if (received.status == core::RecvStatus::Empty) return std::nullopt;
  state.job_receiver.reset();
  const bool link_import = std::holds_alternative<MusicJobLinkImport>(state.job);
  state.job = MusicJobIdle{};
  std::optional<library::Track> pending = std::exchange(state.pending_track, std::nullopt);
  library::MusicJobReply reply = received.status == core::RecvStatus::Closed
                                     ? library::MusicJobReply(tl::unexpect, std::string(kDownloadStoppedMessage))
                                     : std::move(*received.value);
  if (!reply) {
    (link_import ? state.link_error : state.list_error) = std::move(reply.error());
    return std::nullopt;
  }
  if (link_import) {
    state.link_text.clear();
  } else if (pending) {
    push_recent_track(state, std::move(*pending));
  }
  return std::move(*reply);
}

// A fresh reply channel for a track job of `kind`, the progress at -1.
void begin_track_job(MusicPanelState& state, MusicJob kind, core::Receiver<library::MusicJobReply> receiver) {
  state.job = std::move(kind);
  state.job_receiver = std::move(receiver);
}

std::string missing_favorite(const library::Track& track) {
  return "The favourite \"" + track.name + "\" is missing; heart it again from a project that has it";
}

// The credit side file of the favourite copy `source_name`, copied beside
// the project's copy `copy_name`; any failure leaves the copy without it.
void copy_favorite_credit(const fs::path& favorites, std::string_view source_name, const fs::path& package_dir,
                          std::string_view copy_name) {
  auto text = core::read_file(favorites / library::credit_side_file_name(source_name));
  if (!text) return;
  (void)project::write_into_package(package_dir, "assets", library::credit_side_file_name(copy_name), *text);
}

}  // namespace

std::string track_page_address(const library::Track& track) {
  return track.shareUrl.value_or(std::string(kJamendoHomePage));
}

bool track_has_page(const library::Track& track) {
  return track.kind == library::TrackKind::Jamendo || track.shareUrl.has_value();
}

std::vector<library::Track> collect_library_tracks(std::span<const library::Track> first,
                                                   std::span<const library::Track> second) {
  std::vector<library::Track> out(first.begin(), first.end());
  out.insert(out.end(), second.begin(), second.end());
  return out;
}

std::optional<std::string> poll_music_jobs(MusicPanelState& state, const core::RepaintRequest& repaint,
                                           const library::MusicHosts& hosts) {
  poll_search(state, repaint, hosts);
  poll_covers(state);
  return poll_track_job(state);
}

std::optional<std::string> take_music_track_job(MusicPanelState& state) { return poll_track_job(state); }

void push_recent_track(MusicPanelState& state, library::Track track) {
  std::vector<library::Track>& recent = state.library.library.recent;
  std::erase_if(recent, [&](const library::Track& t) { return t.id == track.id; });
  recent.insert(recent.begin(), std::move(track));
  if (recent.size() > kRecentTrackLimit) recent.resize(kRecentTrackLimit);
  (void)library::save_music_library(state.library.library);
}

void initialise_music_panel(MusicPanelState& state, const core::RepaintRequest& repaint,
                            const library::MusicHosts& hosts) {
  if (state.initialised) return;
  state.initialised = true;
  library::refresh_music_library(state.library);
  const library::Library& library = state.library.library;
  spawn_cover_downloads(state, repaint, collect_library_tracks(library.favorites, library.recent), hosts);
  spawn_jamendo_search(state, repaint, 1);
}

void start_track_download(MusicPanelState& state, const library::Track& track, const fs::path& package_dir,
                          core::RepaintRequest repaint, const library::MusicHosts& hosts) {
  state.pending_track = track;
  state.job_progress->store(-1.0f);
  begin_track_job(state, MusicJobDownload{track.id},
                  library::spawn_track_download(track, package_dir, state.job_progress, std::move(repaint), hosts));
  state.list_error.reset();
}

void start_link_import(MusicPanelState& state, std::string link, const fs::path& package_dir,
                       core::RepaintRequest repaint, const library::MusicHosts& hosts) {
  state.job_progress->store(-1.0f);
  begin_track_job(state, MusicJobLinkImport{},
                  library::spawn_link_import(std::move(link), package_dir, state.job_progress, std::move(repaint), hosts));
}

void submit_music_link(MusicPanelState& state, const fs::path& package_dir, const core::RepaintRequest& repaint,
                       const library::MusicHosts& hosts) {
  const std::string link(core::trim_unicode_white_space(state.link_text));
  if (link.empty()) return;
  if (!state.job_receiver) start_link_import(state, link, package_dir, repaint, hosts);
  state.link_error.reset();
}

Result<std::string, std::string> use_own_favorite(const library::Track& track, const fs::path& package_dir) {
  const std::optional<fs::path> favorites = platform::user_folders().music_favorites;
  if (!favorites) return tl::unexpected(std::string("Kestrova has no folder of favourites"));
  auto source = core::join_confined(*favorites, track.download);
  if (!source || !library::music_detail::has_entry(*source)) return tl::unexpected(missing_favorite(track));
  auto assets = project::package_subfolder(package_dir, "assets");
  if (!assets) return tl::unexpected(assets.error().text());
  const auto failed = [](const std::string& reason) {
    return tl::unexpected("Could not add the track: " + reason);
  };
  const std::string wanted = library::track_audio_file_name(track);
  auto target = core::join_confined(*assets, wanted);
  if (!target) return failed(target.error().text());
  auto copy = library::music_detail::temp_file_beside(*target);
  if (!copy) return failed(copy.error().message());
  if (auto r = copy->copy_from(*source); !r) return failed(r.error().message());
  if (auto r = copy->finish(); !r) return failed(r.error().message());
  std::string name = wanted;
  auto claimed = copy->claim(*target);
  if (!claimed) return failed(claimed.error().message());
  if (!*claimed) {
    const bool has_dot = wanted.find('.') != std::string::npos;
    const std::string_view stem = has_dot ? library::name_stem(wanted) : std::string_view(wanted);
    const std::string_view extension = has_dot ? std::string_view(wanted).substr(stem.size() + 1) : "mp3";
    auto free_name = library::music_detail::claim_free_name(*copy, *assets, stem, extension);
    if (!free_name) return failed(free_name.error().message());
    name = std::move(*free_name);
  }
  copy_favorite_credit(*favorites, track.download, package_dir, name);
  return name;
}

std::optional<std::string> pick_music_track(MusicPanelState& state, const library::Track& track,
                                            const fs::path& package_dir, const core::RepaintRequest& repaint,
                                            const library::MusicHosts& hosts) {
  switch (track.kind) {
    case library::TrackKind::Library: return track.download;
    case library::TrackKind::Own: {
      auto copy = use_own_favorite(track, package_dir);
      if (!copy) {
        state.list_error = std::move(copy.error());
        return std::nullopt;
      }
      return std::move(*copy);
    }
    case library::TrackKind::Jamendo:
      if (!state.job_receiver) start_track_download(state, track, package_dir, repaint, hosts);
      return std::nullopt;
  }
  return std::nullopt;
}

bool is_current_track(const library::Track& track, std::optional<std::string_view> current) {
  if (!current) return false;
  if (track.kind == library::TrackKind::Library) {
    return session::asset_base_name(*current) == session::asset_base_name(track.download);
  }
  return library::last_name_part(*current) == library::track_audio_file_name(track);
}

bool is_music_favorite(const MusicPanelState& state, std::string_view id) {
  const std::vector<library::Track>& favorites = state.library.library.favorites;
  return std::any_of(favorites.begin(), favorites.end(), [&](const library::Track& t) { return t.id == id; });
}

void toggle_music_favorite(MusicPanelState& state, const library::Track& track) {
  library::set_music_favorite(state.library.library, track, !is_music_favorite(state, track.id));
}

std::string music_download_text(float progress) {
  if (!(progress >= 0)) return "Downloading\xE2\x80\xA6";
  return fmt::format("Downloading\xE2\x80\xA6 {} %", std::lround(std::min(progress, 1.0f) * 100.0f));
}

std::optional<std::string> jamendo_status_line(const MusicPanelState& state) {
  if (state.list_error) return "Jamendo: " + *state.list_error;
  if (!state.results.empty()) return std::nullopt;
  if (state.search_receiver) return std::string("Loading music\xE2\x80\xA6");
  return std::string("No music found.");
}

bool music_load_more_offered(const MusicPanelState& state) {
  return !state.search_receiver && state.loaded_page != 0 && state.loaded_page < state.total_pages;
}

bool music_jobs_running(const MusicPanelState& state) { return state.search_receiver || state.job_receiver; }

bool music_job_idle(const MusicPanelState& state) { return std::holds_alternative<MusicJobIdle>(state.job); }

}  // namespace kr::app
