#pragma once
// The track lanes' context menu and a detached audio clip's, with the clip's
// speed and volume submenus. The rows and their actions are
// app/timeline/audio_clip_menu_actions.hpp. GUI thread, inside the open menu.

#include <string_view>
#include <vector>

#include "project/editing/audio_clips.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// The menu of the track lanes' background: "Record voice-over at
// playhead…" and, with audio tracks (`audio_sources`), "Detach audio from
// video" or (`detached`) "Relink audio to video"; each closes the menu.
void track_lanes_menu(app::EditorState& editor, const std::vector<project::AudioTrackKind>& audio_sources,
                      bool detached);

// The menu of detached clip `clip_id` opened at `menu_time_ms`
// (`audio_clip_menu_rows`, read at the start of each run): nothing at all
// once the clip is gone. Every row closes the menu after its action.
void audio_clip_menu(app::EditorState& editor, std::string_view clip_id, const double& menu_time_ms);

// The "Speed" submenu: a tick row per speed (`kClipSpeeds`), `current_speed`
// ticked; a click sets the clip's speed (`set_clip_speed`, one step and its
// notice, also the ticked one) and closes the menu.
void audio_clip_speed_menu(double current_speed, app::EditorState& editor, std::string_view clip_id);

// The "Volume" submenu: a tick row per gain (`kAudioClipVolumes`, "0%" to
// "200%"), `current_volume` ticked; a click sets the clip's volume
// (`set_audio_clip_volume`, one step, no notice) and closes the menu.
void audio_clip_volume_menu(std::string_view clip_id, double current_volume, app::EditorState& editor);

}  // namespace kr::studio
