#pragma once
// The context menus of the timeline's track lanes, without drawing: the
// lanes' own menu (record a voice-over, detach or relink the recorded audio)
// and a detached audio clip's menu. Which rows each shows and what each row
// does; the rows are those of app/timeline/lane_menu_actions.hpp and the
// menus that draw them studio/timeline/menus/track_menus.hpp. Every edit
// takes one undo step through the edit road, also when it changes nothing.
// GUI thread; nothing fails.

#include <array>
#include <string_view>
#include <vector>

#include "project/document/project.hpp"
#include "app/timeline/lane_menu_actions.hpp"
#include "project/editing/audio_clips.hpp"

namespace kr::app {

struct EditorState;

// The kinds of `TimelineMenuTarget` of these menus: the track lanes'
// background (no id) and a detached audio clip (its id).
inline constexpr std::string_view kTrackLanesMenu = "track-lanes";
inline constexpr std::string_view kAudioClipMenu = "audio-clip";

// The rows of the track lanes' menu: "Record voice-over at playhead…", then,
// when the recording has audio tracks (`audio_sources` not empty), "Relink
// audio to video" while the scene keeps detached clips (`detached`: its
// `krAudioClips` list is present, also when empty), else "Detach audio
// from video".
std::vector<LaneMenuRow> track_lanes_menu_rows(const std::vector<project::AudioTrackKind>& audio_sources,
                                               bool detached);

// Whether the first scene keeps detached audio clips (its list present).
bool audio_detached(const EditorState& editor);

// Runs `action` of the track lanes' menu. Every row closes the menu.
//  - RecordVoiceOver: the voice-over recorder opened, the microphones listed
//    anew (`refresh_capture_devices`).
//  - Detach: one step, a detached clip per recording piece and track of
//    `audio_sources`, microphone first; "Audio detached — split, move and
//    trim it independently".
//  - Relink: the selected audio clip let go; one step removing the detached
//    clips; no notice.
void run_track_lanes_menu_action(EditorState& editor, const std::vector<project::AudioTrackKind>& audio_sources,
                                 LaneMenuAction action);

// The detached audio clip `id` of the first scene; none when the scene has
// no list or no clip has the id.
std::optional<project::AudioClip> find_audio_clip(const EditorState& editor, std::string_view id);

// The rows of the menu of detached clip `id`: "Split audio here", "Split
// here to new layer", "Move to layer below", "Move to layer above"
// (disabled on lane 0, its hover text only while enabled), a separator, the
// "Speed (N×)" submenu, "Mute" or "Unmute", the "Volume" submenu, "Delete
// audio clip", a separator, "Relink audio to video". No rows at all when
// the clip is gone.
std::vector<LaneMenuRow> audio_clip_menu_rows(const EditorState& editor, std::string_view id);

// Runs `action` of the audio clip menu for clip `id`, opened at
// `menu_time_ms`. Every row closes the menu.
//  - SplitHere / SplitToNewLayer: `split_audio_clip_at_playhead` at the
//    menu's time, on the clip's lane / the right part one lane down.
//  - MoveDown / MoveUp: `move_item_to_adjacent_layer` by +1 / -1.
//  - ToggleMute: one step, `muted` of the clip flipped.
//  - Delete: the selected audio clip let go; one step removing every clip
//    with the id; no notice.
//  - Relink: as on the track lanes' menu.
void run_audio_clip_menu_action(EditorState& editor, std::string_view id, double menu_time_ms,
                                LaneMenuAction action);

// The gains the clip's "Volume" submenu offers, in order.
inline constexpr std::array<double, 7> kAudioClipVolumes{0, 0.25, 0.5, 0.75, 1, 1.5, 2};

// One step: the clip `id` plays at `volume`; its mute stays. No notice.
void set_audio_clip_volume(EditorState& editor, std::string_view id, double volume);

}  // namespace kr::app
