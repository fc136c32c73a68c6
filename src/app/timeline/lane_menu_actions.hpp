#pragma once
// The context menus of the timeline's lanes, without drawing: the chapter
// lane and marker menus, a voice-over take's menu and a music clip's menu.
// Which rows each shows and what each row does. The menus act at the time
// stored at the right click (`TimelineState::context_menu_time_ms`), never at
// the pointer. Every edit takes one undo step through the edit road
// (app/editor/editor_edit.hpp), also when it changes nothing; the menus that
// draw the rows are studio/timeline/menus/. GUI thread; nothing fails.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/document/project.hpp"
#include "app/timeline/menu_row.hpp"
#include "project/timeline/music_clip.hpp"

namespace kr::app {

struct EditorState;

enum class LaneMenuAction : std::uint8_t {
  None,
  SplitHere,        // at the menu's time
  SplitAtPlayhead,  // at the playhead
  ToggleMute,       // the take's mute, or the project's music mute
  MoveToPlayhead,   // the take re-anchored at the playhead
  Delete,           // the item (a take or music clip through the selection)
  RemoveMusic,      // the project's background music
  SplitToNewLayer,  // a detached clip split, its right part one lane down
  MoveDown,         // a detached clip one lane down
  MoveUp,           // a detached clip one lane up
  RecordVoiceOver,  // the voice-over recorder opened
  Detach,           // the recorded audio detached from the video
  Relink,           // the detached audio clips dropped
  SetBlur,          // a mask made a blur
  SetHighlight,     // a mask made a highlight
  ToggleEnabled,    // a mask or zoom switched off or on
  Duplicate,        // a zoom copied into the time after it
  AddZoom,          // a zoom at the menu's time
  AddChapter,       // a chapter at the menu's time
  AutoZooms,        // the zooms replaced by automatic ones
  RemoveAllZooms,   // every zoom removed
};

// A row of a lane's menu: every kind but Transition.
using LaneMenuRow = TimelineMenuRow<LaneMenuAction>;

// The kinds of `TimelineMenuTarget` whose menus these are: the chapter
// lane's background (no id), a chapter marker, a take and a music clip (each
// with its id). A lane opens its menu with `open_timeline_menu`.
inline constexpr std::string_view kChapterLaneMenu = "chapter-lane";
inline constexpr std::string_view kChapterMarkerMenu = "chapter";
inline constexpr std::string_view kVoiceOverMenu = "voice-over";
inline constexpr std::string_view kMusicMenu = "music";

// The lane item key of a take ("vo:" + id) and of a music clip ("mu:" + id).
std::string voice_over_lane_key(std::string_view id);
std::string music_lane_key(std::string_view id);

// "Rename" of a chapter marker: makes `id` the selected chapter and shows
// the sidebar on its Chapters section. No project change, no step. Every
// other selection is let go: the panel lets the chapter go at the end of a
// frame in which anything else is selected.
void rename_chapter_in_sidebar(EditorState& editor, std::string_view id);

// "Add chapter here": `add_chapter_at_time` at `output_ms` (one step; the
// new chapter selected, the sidebar on Chapters), every other selection let
// go so that the new chapter stays selected.
void add_chapter_here(EditorState& editor, double output_ms);

// The take `id` of the first scene as it is now; none when it is gone.
std::optional<project::VoiceOver> find_voice_over(const EditorState& editor, std::string_view id);

// The rows of the menu of take `id`, top to bottom: "Split here", "Split at
// playhead" (enabled while the playhead lies in the take's placement, start
// included, end not; hover "S" only while enabled), the lane moves, a
// separator, "Mute voice-over" or "Unmute voice-over", the "Volume"
// submenu, "Move to playhead", a separator, "Delete voice-over". No rows at
// all when the take is gone.
std::vector<LaneMenuRow> voice_over_menu_rows(const EditorState& editor, std::string_view id);

// Runs `action` of the take menu for take `id`, opened at `menu_time_ms`.
// Every row closes the menu afterwards.
//  - SplitHere / SplitAtPlayhead: `split_voice_over_at_playhead` at the
//    menu's time / the playhead (the command refuses with its notice).
//  - ToggleMute: one step, `isDisabled` flipped.
//  - MoveToPlayhead: one step, `sourceStartMs` set to the playhead's source
//    time (`timeline_source_time`; a title card's held time; 0 without
//    segments).
//  - Delete: the take selected (a selected chapter let go, so that it is
//    the take that goes), then `delete_selection`.
// A take that is gone changes nothing (the splits leave it to the command).
void run_voice_over_menu_action(EditorState& editor, std::string_view id, double menu_time_ms,
                                LaneMenuAction action);

// The volumes the take's "Volume" submenu offers, in order.
inline constexpr std::array<double, 6> kVoiceOverVolumes{0.5, 0.75, 1, 1.25, 1.5, 2};
// The volumes the music's "Volume" submenu offers, in order.
inline constexpr std::array<double, 7> kMusicVolumes{0.05, 0.1, 0.2, 0.3, 0.5, 0.75, 1};

// Whether a submenu of values (volumes, zoom levels) ticks `choice` for the
// current `value`: within 0.000001.
bool menu_value_ticked(double value, double choice);

// One step: the take `id` plays at `volume` and is no longer muted. A take
// that is gone leaves the project as it was (the step is still taken).
void set_voice_over_volume(EditorState& editor, std::string_view id, double volume);

// The music clip `id` of the project's music (`project_music_clips`, so also
// the clip "music" of music that was never split); none when there is none.
std::optional<project::MusicClip> find_music_clip(const EditorState& editor, std::string_view id);

// The rows of the menu of music clip `id`, top to bottom: "Split here",
// "Split at playhead" (enabled while the playhead lies in the clip, start
// included, end not; hover "S" only while enabled), the lane moves, a
// separator; while the clip exists the "Fade in" and "Fade out" submenus,
// the note "Edges that touch another music clip do not fade." and a
// separator; "Mute music" or "Unmute music" (the project's music), the
// "Volume" submenu, a separator, "Delete this part", "Remove music". The
// rows show also when the clip is gone.
std::vector<LaneMenuRow> music_menu_rows(const EditorState& editor, std::string_view id);

// Runs `action` of the music menu for clip `id`, opened at `menu_time_ms`.
// Every row closes the menu afterwards.
//  - SplitHere / SplitAtPlayhead: `split_music_at_playhead` at the menu's
//    time / the playhead.
//  - ToggleMute: one step, `muteBackgroundAudio` flipped, the decoded sound
//    started anew.
//  - Delete: the clip selected (a selected chapter let go), then
//    `delete_selection` ("Removed music
//    clip", or on the only clip "Removed background music").
//  - RemoveMusic: `remove_background_music`, no notice.
void run_music_menu_action(EditorState& editor, std::string_view id, double menu_time_ms, LaneMenuAction action);

// One step: the project's music plays at `volume` and is no longer muted;
// the decoded sound is started anew.
void set_music_volume(EditorState& editor, double volume);

// Which fade of a music clip a fade submenu edits.
enum class FadeEdge : std::uint8_t { In = 0, Out = 1 };

struct FadeChoice {
  double ms;
  std::string_view label;
};
// The fade lengths the fade submenus offer, in order.
inline constexpr std::array<FadeChoice, 5> kMusicFades{
    {{0, "Off"}, {500, "0.5 s"}, {1000, "1 s"}, {2000, "2 s"}, {3000, "3 s"}}};

// Whether a fade submenu ticks `choice_ms` for a fade of `fade_ms`: within
// 1 ms.
bool fade_ticked(double fade_ms, double choice_ms);

// Sets the fade `edge` of music clip `id` to `ms`: the whole music list
// (`project_music_clips`) with the clip changed is stored as the scene's
// music clips in one step, so music that was never split gets its list.
// No clip with the id: nothing, no step.
void set_music_fade(EditorState& editor, std::string_view id, FadeEdge edge, double ms);

}  // namespace kr::app
