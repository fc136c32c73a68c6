#pragma once
// What the sidebar's layer item inspector shows and changes, without
// drawing: its choice tables, the choice shown selected, the rules of its
// derived rows ("Shows for", "Animation length", Free's rectangle) and the
// edits behind its controls. Every edit looks the item up by id in the first
// scene's `krTracks`, so an inspector that copied the item at the start of a
// frame writes into the item as it is now; an item gone meanwhile is left
// alone (a step already taken stays). GUI thread; nothing fails.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/geometry.hpp"
#include "project/timeline/clip.hpp"
#include "project/timeline/media.hpp"
#include "render/layer.hpp"

namespace kr::app {

struct EditorState;

// One entry of a choice: the stored key and the label shown.
struct KeyEntry {
  std::string_view key;
  std::string_view label;
};

inline constexpr std::array<KeyEntry, 4> kFontEntries{
    {{"sans-serif", "Sans"}, {"heavy", "Bold"}, {"serif", "Serif"}, {"mono", "Mono"}}};
inline constexpr std::array<KeyEntry, 2> kTextColourEntries{{{"#ffffff", "White"}, {"#0f0f14", "Black"}}};
inline constexpr std::array<KeyEntry, 5> kAccentColourEntries{{{"#8ea2ff", "Blue"},
                                                               {"#c084fc", "Purple"},
                                                               {"#fa4a32", "Red"},
                                                               {"#ffd60a", "Yellow"},
                                                               {"#32d74b", "Green"}}};
inline constexpr std::array<KeyEntry, 3> kAlignEntries{{{"left", "Left"}, {"center", "Center"}, {"right", "Right"}}};
inline constexpr std::array<KeyEntry, 4> kPlacementEntries{
    {{"full", "Full"}, {"center", "Center"}, {"pip-br", "Corner"}, {"custom", "Free"}}};
inline constexpr std::array<KeyEntry, 4> kCornerEntries{
    {{"pip-tl", "Top left"}, {"pip-tr", "Top right"}, {"pip-bl", "Bottom left"}, {"pip-br", "Bottom right"}}};

// The Position row: its labels and the vertical place each sets.
inline constexpr std::array<std::string_view, 3> kPositionLabels{"Top", "Middle", "Bottom"};
inline constexpr std::array<double, 3> kPositionY{0.15, 0.5, 0.82};

// The index of the first entry whose key is `current`; 0 when none is.
std::size_t key_choice_index(std::span<const KeyEntry> entries, std::string_view current);

// The horizontal place of a title aligned by `align`: 0.5 for "center",
// 0.94 for "right", 0.06 for any other key.
double align_position_x(std::string_view align);

// The Position segment lit for a title whose vertical place is `y`: the
// first of kPositionY less than 0.02 away; none when none is that close.
std::optional<std::size_t> position_segment(double y);

// The Placement key shown for `placement`: "pip-br" (Corner) for any text
// beginning with "pip-", "center" without one, else the text itself.
std::string_view placement_choice_key(const std::optional<std::string>& placement);
// The placement is a corner (begins with "pip-"): the Corner row shows.
bool is_corner_placement(const std::optional<std::string>& placement);

// "Shows for" is offered for a title, an item without media, or one whose
// media names an image in `media`; not for a video or audio item, nor one
// whose media entry is missing.
bool offers_shows_for(const project::Clip& item, std::span<const project::MediaItem> media);
// How long the item shows, in seconds: max(source end - source start, 0) /
// max(speed, 0.01) / 1000.
double shows_for_seconds(const project::Clip& item);
// Makes it show for `seconds`: the source end becomes the source start plus
// max(speed, 0.01) x max(seconds x 1000, 200); the start stays.
void set_shows_for(project::Clip& item, double seconds);

// The "Animation length" row shows for an item with `animIn` or `animOut`.
bool has_animation(const project::Clip& item);
// `animIn`'s length in seconds, else `animOut`'s, else 0.45.
double animation_length_seconds(const project::Clip& item);
// Sets the length of each of `animIn` and `animOut` that is present.
void set_animation_length(project::Clip& item, double seconds);

// The item's last laid-out rectangle (`rects`, pixels of a preview of
// `width` x `height`; a side of 0 counts as 1) as fractions of the frame;
// none when the item has no rectangle.
std::optional<core::Rect> laid_out_rect01(const std::unordered_map<std::string, render::Rect>& rects,
                                          std::string_view id, std::uint32_t width, std::uint32_t height);

// A copy of the selected layer item from the first scene's `krTracks` (its
// stored entry alone is read). When the selected id names no item that
// reads as one, the selection is cleared; none also without a selection or
// a scene.
std::optional<project::Clip> selected_layer_item_entry(EditorState& editor);

// Applies `change` to the first item `id` of the first scene's tracks and
// writes that item's entry back (`stored_layer_item`): no undo step, no
// refresh. False (and nothing written) when no item has the id or its entry
// does not read as an item.
bool change_layer_item(EditorState& editor, std::string_view id, const std::function<void(project::Clip&)>& change);

// One undoable edit (`edit_scene_tracks`) applying `change` to the item
// `id`; the step is taken also when the item is gone.
void edit_layer_item(EditorState& editor, std::string_view id, const std::function<void(project::Clip&)>& change);

// The Placement row's pick: one undoable edit setting `placement` to `key`.
// Free ("custom") on an item without `rect01` stores its last laid-out
// rectangle (`session.tracks.item_rects` over the preview size) as
// `rect01`; an item with one keeps it.
void choose_placement(EditorState& editor, std::string_view id, std::string_view key);

// The "Comes in with" (`entrance`) or "Leaves with" pick: one undoable edit
// storing `anim` (none removes it).
void set_layer_item_animation(EditorState& editor, std::string_view id, bool entrance,
                              const std::optional<project::ClipAnim>& anim);

// One frame of typing in a title's fields: keeps the project in
// `pending_text_snapshot` for `id` when no text edit is in progress (one for
// another item is committed first), gives the item's text `content` and
// `subtitle`, writes the tracks back and refreshes in place (no undo step).
// An item without text is left alone.
void edit_layer_item_text(EditorState& editor, std::string_view id, std::string content, std::string subtitle);

// Ends the text edit in progress: the snapshot, if any, is taken out and
// handed to `commit_project_edit` (one undo step when the project differs).
void commit_layer_text_edit(EditorState& editor);
// The same unless the edit in progress is of `drawn_id`, the item whose text
// fields are drawn in this frame (none: no fields drawn).
void commit_layer_text_edit_unless(EditorState& editor, std::optional<std::string_view> drawn_id);

}  // namespace kr::app
