#pragma once
// The editor's seven insert entries (a title card, automatic zooms, a blur
// mask, a title over the video, an image or video, a transition and a
// voice-over): how the tool bar and its menus name them, and in which groups
// and order they are offered. What a chosen entry does is
// app/timeline/insert_commands.hpp. Nothing fails.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/dialogs.hpp"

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

}  // namespace kr::app
