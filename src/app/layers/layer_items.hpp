#pragma once
// The editor's commands on layer items (titles over the video, images and
// videos on the overlay lanes) and on title cards. Each is one undo step
// (`push_undo_step`), changes the project's first scene, brings the editor up
// to date (`editor_after_edit`) and, where it says so, shows a notice. All run
// on the GUI thread and cannot fail; a project without a scene is left alone.
//
// Picking a file for a new image or video item goes through
// `media_item_from_file` (app/layers/media_item_file.hpp) first.

#include <cstddef>
#include <optional>
#include <string_view>

#include "project/timeline/clip.hpp"
#include "project/timeline/media.hpp"

namespace kr::app {

struct EditorState;

// The title of a new title card (the starred word is drawn in the accent
// colour), how long the card lasts, and how far into it the playhead goes.
inline constexpr std::string_view kNewCardTitle = "Your *title* here";
inline constexpr double kNewCardMs = 3000;
inline constexpr double kNewCardPlayheadMs = 1200;

// Adds `item` (a complete clip) with its media entry, when given, and selects
// it (`select_layer_item`). The entry is appended to the scene's media list
// unless one with its id is there already. The item goes on the first lane
// of its family that it does not overlap (`project::tracks_insert_clip`: a
// title on a text lane, anything else on an overlay lane), on a new lane at
// the end when none has room. The caller shows its own notice.
void add_layer_item(EditorState& editor, project::Clip item, std::optional<project::MediaItem> media);

// Inserts a title card of kNewCardMs with the title kNewCardTitle before the
// slice `index` (after the last one when `index` is past the end), selects
// the card's title and shows "Added a title card: write its words in the
// sidebar". When the card is not the last segment's successor (`index` names
// a segment of the new list), the playhead and the audio player go
// kNewCardPlayheadMs into the card, or to the end of the video when that
// comes first; otherwise the playhead stays.
void add_title_card(EditorState& editor, std::size_t index);

}  // namespace kr::app
