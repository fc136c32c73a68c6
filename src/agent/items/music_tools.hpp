#pragma once
// set_music and add_music: the project's background music and its parts.
//
// The music is three settings of the audio configuration (its track, volume
// and mute) and the first scene's `krMusicClips`; while the project has music
// and no list is stored, it counts as one part "music" over the whole video.
// Both tools read and check every input before they change anything. A
// `track` is a name (a library track such as "folder/file.mp3" or a file
// brought into the project), never a path of this computer.

#include <string_view>

#include "agent/text_result.hpp"
#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"

namespace kr::agent {

// Refuses a music track that reads as a path rather than a name: one that is
// absolute, starts with "~", holds a ".." component, a backslash or a NUL.
// "`track` must be a name from get_options music or a file in the project".
TextResult<void> check_music_track_name(std::string_view track);

// `track` null removes the music and every part ({"ok": true}, "Removed the
// music", nothing else read). A string `track` becomes the music and unmutes
// it (a volume below 0.2 becomes 0.3 when the input has no `volume` key) and
// drops the stored parts' own tracks; `volume` is clamped into 0..1; `muted`
// (a boolean) sets the mute. The summary joins the notes ("Music: calm.m4a,
// music volume 25%, music on"); nothing to change gives "give a track, volume
// or muted".
ToolAnswer set_music_tool(ToolContext& context, const core::Json& input);

// `start_ms` and `end_ms` (required numbers) clamped into the video, at least
// 200 ms apart ("the range is too short for music"); `track` (a string) the
// part's own track. Without project music the track becomes the music and the
// new part the only one ("there is no music yet: give a track (get_options
// music)" without one); with music the part is appended to the parts (the
// implicit one written out). {"id": ...}, "Music 0:05.0 – 0:12.5".
ToolAnswer add_music_tool(ToolContext& context, const core::Json& input);

}  // namespace kr::agent
