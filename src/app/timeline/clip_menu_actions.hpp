#pragma once
// The context menu of one clip of the clip row, without drawing: which rows
// it shows for a recording clip or a title card, and what each row does.
// Every action that edits takes one undo step and refreshes the editor
// (app/editor/editor_edit.hpp); the menu that draws the rows is
// studio/timeline/clip_menu.hpp. GUI thread; nothing fails.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/document/project.hpp"
#include "project/timeline/audio_clip.hpp"
#include "app/host/notice.hpp"
#include "app/timeline/menu_row.hpp"

namespace kr::app {

struct EditorState;

enum class ClipMenuAction : std::uint8_t {
  None,
  AddCardBefore,
  AddCardAfter,
  DetachAudio,
  RelinkAudio,
  SplitHere,
  Delete,
  HideCursor,
  SmoothCursor,
  MergeWithNext,
  ResetTrim,
  DeleteCard,
};

// A row of the clip menu: Button, Check, Separator, Transition and Speed rows.
using ClipMenuRow = TimelineMenuRow<ClipMenuAction>;

// The rows of the menu of slice `slice_index` of the first scene, in order.
// A recording clip: "Add title card before", "Add title card after", a
// separator; when the recording has a microphone or system-audio track,
// "Detach audio" (while the scene keeps no detached clips) or "Relink audio
// to video", and a separator; "Split here", the transition submenu,
// "Delete" (enabled with at least two recording clips), "Speed (N×)", the
// check rows "Hide cursor" and "Disable smooth cursor", a separator, "Merge
// with next" (enabled when the next slice is a recording clip continuing
// this one within 1 ms) and "Reset trim" (enabled when `clip_reset_range`
// differs from the clip's range by more than 0.5 ms at either end). A title
// card: the transition submenu, a separator and "Delete title card". No rows
// when there is no such slice.
std::vector<ClipMenuRow> clip_menu_rows(const EditorState& editor, std::size_t slice_index);

// Runs the row action `action` on slice `slice_index` with the menu opened at
// output time `menu_time_ms`. Returns whether the menu closes: the card rows,
// the audio rows and "Delete title card" close it, the others keep it open on
// the edited project (closing it when the slice index is no longer there).
//  - AddCardBefore/After: `add_title_card` at the slice's index / the next.
//  - DetachAudio: a detached clip per slice for each of the recording's
//    tracks (microphone first), "Audio detached: edit it on its own track".
//  - RelinkAudio: the selected audio clip cleared, the detached clips
//    removed; no notice.
//  - SplitHere: the slices split at the menu time, "Split"; a split that
//    would split nothing (within 1 ms of the clip's source edges) takes no
//    step and shows "Too close to the clip edge to split".
//  - Delete: the selected cut cleared, the slice removed, "Deleted clip".
//  - HideCursor / SmoothCursor: the flag flipped; no notice.
//  - MergeWithNext: `engine::join_slices`, "Merged clips".
//  - ResetTrim: the slice set to `clip_reset_range`, "Trim reset".
//  - DeleteCard: `editor_remove_title_card`.
// An index that names no slice changes nothing and closes the menu.
bool run_clip_menu_action(EditorState& editor, std::size_t slice_index, double menu_time_ms, ClipMenuAction action);

// The source range "Reset trim" gives slice `slice_index` (which must be a
// slice of the first scene): out to its neighbours when they touch it, else
// to the recording's start and end (`clip_bounds`).
std::pair<double, double> clip_reset_range(const EditorState& editor, std::size_t slice_index);

// The speeds the speed submenu offers, in order.
inline constexpr std::array<double, 11> kClipSpeeds{0.5, 0.75, 1, 1.2, 1.4, 1.6, 1.8, 2, 3, 4, 8};

// 1 / the slice's `timeScale`.
double clip_speed(const project::Slice& slice);

// Whether the submenu ticks `speed` for a clip at `current`: within 1e-6.
bool clip_speed_ticked(double current, double speed);

// Plays slice `slice_index` at `speed` (`engine::set_slice_speed`) in one
// undo step, keeping the playhead on the recording moment it showed: after
// the refresh it moves to where the first segment holding that moment shows
// it (clamped to the timeline), and the audio player with it, still playing
// when the editor plays. The ticked speed, or an index that names no slice,
// changes nothing and takes no step. The submenu closes either way.
void set_recording_clip_speed(EditorState& editor, std::size_t slice_index, double speed);

// The recording's audio tracks, microphone first (`requested_track_kinds`):
// what detaching makes clips of.
std::vector<project::AudioTrackKind> recorded_audio_tracks(const EditorState& editor);

// One undo step giving the first scene a detached clip per recording piece
// and each of `tracks` (in that order), then `notice`.
void detach_recorded_audio(EditorState& editor, const std::vector<project::AudioTrackKind>& tracks,
                           std::string notice);

// Lets the selected audio clip go; one undo step removing the first scene's
// detached clips, so the recorded audio follows the video again. No notice.
void relink_recorded_audio(EditorState& editor);

// Whether "Move to layer above" is enabled for the lane item `key`: an item
// with that key exists and lies below the top lane.
bool lane_item_can_move_up(const EditorState& editor, std::string_view key);

}  // namespace kr::app
