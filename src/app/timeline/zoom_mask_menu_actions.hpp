#pragma once
// The context menu of a zoom's or a mask's box on the zoom and mask rows,
// without drawing: which rows it shows and what each does. A mask's kind is
// set, it is switched off or on and removed; a zoom is removed, switched off
// or on, duplicated into the free time after it, set in level and split at
// the playhead. Every row closes the menu. Every edit takes one undo step
// through the edit road; the menu that draws the rows is
// studio/timeline/menus/zoom_mask_menu.hpp. GUI thread; nothing fails.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "project/document/project.hpp"
#include "app/timeline/lane_menu_actions.hpp"

namespace kr::app {

struct EditorState;

// The kinds of `TimelineMenuTarget` of this menu: a mask's box and a zoom's
// (each with its id).
inline constexpr std::string_view kMaskItemMenu = "mask";
inline constexpr std::string_view kZoomItemMenu = "zoom";

// The index of the first mask (`is_mask`) or zoom of the first scene with
// the id `id`; none when there is none.
std::optional<std::size_t> zoom_mask_index(const EditorState& editor, bool is_mask, std::string_view id);

// The rows of the menu of mask or zoom `id`; none when it is gone.
//  - A mask: the check rows "Blur" (ticked for "sensitive-data") and
//    "Highlight" (ticked for "highlight"), a separator, "Disable" or
//    "Enable", "Remove".
//  - A zoom: "Remove", "Disable" or "Enable", "Duplicate", the submenu
//    "Zoom level (N.NN×)", "Split zoom at playhead" (enabled while
//    `zoom_split_time` has a time).
std::vector<LaneMenuRow> zoom_mask_menu_rows(const EditorState& editor, bool is_mask, std::string_view id);

// Runs `action` of the menu of mask or zoom `id`:
//  - SetBlur / SetHighlight: one step, the mask's `type` "sensitive-data" /
//    "highlight" (also the kind it has).
//  - ToggleEnabled: one step, `isDisabled` flipped.
//  - Delete: the selected mask and layer item (a mask) or zoom (a zoom) let
//    go, one step removing the item; "Removed mask" / "Removed zoom".
//  - Duplicate: `duplicate_zoom`. SplitAtPlayhead: `split_zoom_at_playhead`.
// An item that is gone changes nothing.
void run_zoom_mask_menu_action(EditorState& editor, bool is_mask, std::string_view id, LaneMenuAction action);

// A copy of zoom `index` with a new id from its end to the earliest of: its
// end plus its length, the recording's end, the start of the next zoom (the
// first starting at or after its end less 1 ms). Refused, with "No room
// after this zoom to duplicate it" and no step, when less than 100 ms would
// remain. Otherwise one step inserting it right after the zoom, then it is
// the selected zoom (`select_zoom`). No notice.
void duplicate_zoom(EditorState& editor, std::size_t index);

// The source time at the playhead, rounded to the whole millisecond (halves
// away from zero), when it lies more than 100 ms inside zoom `index` (both
// strictly); none otherwise, also where the playhead shows no source time.
std::optional<double> zoom_split_time(const EditorState& editor, std::size_t index);

// Splits zoom `index` at `zoom_split_time`: it ends there, and a copy with a
// new id starting there follows it, in one step; "Split zoom". Nothing when
// there is no split time.
void split_zoom_at_playhead(EditorState& editor, std::size_t index);

// The levels the zoom level submenu offers, in order.
inline constexpr std::array<double, 6> kZoomLevels{1.25, 1.5, 2, 2.5, 3, 4};

// One step setting zoom `index` to `level`; the ticked level (within
// 0.000001 of the zoom's) changes nothing and takes no step.
void set_zoom_level(EditorState& editor, std::size_t index, double level);

}  // namespace kr::app
