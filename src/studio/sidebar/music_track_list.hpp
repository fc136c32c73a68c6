#pragma once
// One list of music tracks in the music panel (the Jamendo results, the
// favourites or the recent tracks): per track a 52-point row with its cover,
// title, artist and licence, length, a heart and a link to its page. The row
// marks the music in use, the track being downloaded (with the progress
// ring) and the favourites.

#include <optional>
#include <span>
#include <string_view>

#include "library/music/music_track.hpp"
#include "platform/shell_open.hpp"
#include "app/editor/music_panel_state.hpp"

namespace kr::studio {

// What the list reports in one frame (the last row wins when several do).
struct MusicListReport {
  std::optional<library::Track> heart;   // the track whose heart was clicked
  std::optional<library::Track> picked;  // a row clicked that is not current, while no track job runs
};

// The 52-point row of `track` across the available width:
//  - a link square at the right end (hover text "Open on Jamendo", opening
//    the track's page through `opener`, web addresses only) for a track with
//    a page; the heart square left of it, else in its place ("Add to
//    favorites" / "Remove from favorites");
//  - the raised background for the current track, the surface colour while
//    hovered; the 40-point cover (its image from `cover_files`, else the note
//    placeholder) with the ring while downloading, the level bars over the
//    current one, the play sign while hovered;
//  - the length ("3:07"; none for 0), the title (accent when current) and the
//    subtitle (artist and licence label, or "Downloading… 42 %"), each cut
//    with "…"; the whole line as hover text only when one was cut.
// The id comes from `index` (push nothing else for two rows of one track).
MusicListReport music_track_row(const library::Track& track, int index, const app::MusicPanelState& state,
                                std::optional<std::string_view> current, platform::ShellOpener& opener);

// `music_track_row` for each of `tracks`, in order, under the id `list_id`.
MusicListReport music_track_list(std::string_view list_id, std::span<const library::Track> tracks,
                                 const app::MusicPanelState& state, std::optional<std::string_view> current,
                                 platform::ShellOpener& opener = platform::system_shell_opener());

}  // namespace kr::studio
