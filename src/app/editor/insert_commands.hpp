#pragma once
// The editor's seven insert entries (a title card, automatic zooms, a blur
// mask, a title over the video, an image or video, a transition and a
// voice-over): how the tool bar and its menus name them, in which groups and
// order they are offered, and `run_insert_command`, which carries one out on
// the open project. The menus that draw the entries are the canvas's; this
// is what they list and what a chosen entry does. GUI thread only.
//
// An image or video is brought into the package by a background job named
// "import-media" (the file dialog itself still blocks); the editor frame
// applies its result with `poll_media_import`.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "engine/timeline.hpp"
#include "platform/dialogs.hpp"
#include "project/timeline/clip.hpp"
#include "project/timeline/media.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

enum class InsertEntry : std::uint8_t {
  TitleCard = 0,
  AutomaticZooms = 1,
  BlurMask = 2,
  TitleOverVideo = 3,
  ImageOrVideo = 4,
  Transition = 5,
  VoiceOver = 6,
};

// How a menu row shows an entry: its label, hover text and icon (the number
// of the toolkit's icon kind).
struct InsertEntryLook {
  std::string_view label;
  std::string_view hover;
  std::uint8_t icon = 0;
};

// The entry's look; the voice-over's hover text is "Stop voice-over (Space)"
// while `take_recording`, else "Voice-over (R)".
InsertEntryLook insert_entry_look(InsertEntry entry, bool take_recording);

// One group of entries offered together, in order.
struct InsertGroup {
  std::array<InsertEntry, 2> entries{};
  std::size_t count = 0;
};

// The order in which the entries are offered: the titles (over the video,
// then the card), the image or video, the transition, the blur mask, the
// automatic zooms, the voice-over.
inline constexpr std::array<InsertGroup, 6> INSERT_GROUPS = {{
    {{InsertEntry::TitleOverVideo, InsertEntry::TitleCard}, 2},
    {{InsertEntry::ImageOrVideo}, 1},
    {{InsertEntry::Transition}, 1},
    {{InsertEntry::BlurMask}, 1},
    {{InsertEntry::AutomaticZooms}, 1},
    {{InsertEntry::VoiceOver}, 1},
}};

// The entries of the groups from `group_position` to the end of
// INSERT_GROUPS, in order: what the "More tools" menu lists when the tool bar
// shows the groups before that position as buttons. A position of 6 or more
// lists nothing.
std::vector<InsertEntry> insert_menu_list(std::size_t group_position);

// The entries of the "Text (T)" drop-down: the title over the video, then
// the title card.
inline constexpr std::array<InsertEntry, 2> kTextInsertEntries = {InsertEntry::TitleOverVideo,
                                                                  InsertEntry::TitleCard};

// The file dialog's filter for an image or video: "Images and videos" of
// png, jpg, jpeg, webp, gif, mp4, mov, m4v and webm.
platform::FileFilter image_or_video_filter();

// Carries out `entry` on the open project; refusals and errors are shown as
// notices, nothing fails. Each entry that changes the project does so in one
// undo step:
//  - title card: `add_title_card` before the slice under the playhead;
//  - automatic zooms: the first scene's zooms replaced by those made from
//    the recording's clicks (and typing, unless the zoom settings turn it
//    off) at level 2, "Generated automatic zooms";
//  - blur mask: `add_blur_mask`;
//  - title over the video: a 3 s title at the playhead (`new_layer_item_at`),
//    "Added a title: write it in the sidebar, drag it on the preview";
//  - image or video: a file picked through `dialogs` (cancelled, or no
//    dialog program: nothing) is probed and copied by the import job
//    (`start_media_import`); while one runs, "An import is already running"
//    and no dialog;
//  - transition: selects the cut whose start is nearest the playhead (the
//    earlier on a tie; the video's start counts), opening the sidebar (the
//    general section in place of the agent's); a cut with a transition
//    keeps it ("This cut has a transition: change it in the sidebar"), else
//    it gets a 500 ms "crossfade" ("Added a crossfade at the cut") or, at
//    the start, "fade-black" ("The video now fades in from black"). Without
//    segments nothing happens;
//  - voice-over: ends the take being recorded, else closes the recorder
//    window when open, else opens it with the microphones listed anew.
void run_insert_command(EditorState& editor, InsertEntry entry,
                        platform::Dialogs& dialogs = platform::system_dialogs());

// Places a new layer item `clip` (speed as made) at the playhead for a wanted
// length `wanted_ms`: it starts at S = min(playhead, max(E - 200, 0)) for
// the timeline end E, so never in the last 200 ms, and lasts
// max(min(wanted, E - S), 200) (the wanted length when E - S is no number),
// its source end set so that it does; it is pinned to the recording's moment
// at S, unless S lies on a title card or there are no segments.
void place_new_layer_item(project::Clip& clip, const engine::SegmentList& segments, double playhead_ms,
                          double wanted_ms);

// Starts the import job for `source` into the open package: "import-media"
// probes and copies it (`media_item_from_file`) off the GUI thread. False,
// starting nothing, while an import runs.
bool start_media_import(EditorState& editor, const std::filesystem::path& source);

// The editor frame's step for the import job: once its result has come, the
// item is added over the recording at the playhead of the pick (lasting the
// video's length, or 4 s for a picture or a video of unknown length), with
// "Added over the recording: place it in the sidebar or drag it on the
// preview"; or the error's text is the notice. Never blocks; nothing while
// no import runs or it has not finished.
void poll_media_import(EditorState& editor);

}  // namespace kr::app
