#pragma once
// The media library and import tools: photo and music searches, downloads
// into the project, music favourites, files the user named, saved presets.
//
// The searching, downloading, copying and preset loading happen in the
// editor behind the AgentHost; these tools read the input, ask the host
// (require_host at the step named, so input errors come first), put what
// comes back where it belongs and answer the model. Host errors pass on
// unchanged, and nothing of the project changes before the host answered.

#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"

namespace kr::agent {

// `name` (required): the preset applied to a copy of the project, which
// replaces it only when the host succeeds. {"ok": true}, "Applied preset " +
// name, an edit.
ToolAnswer apply_preset_tool(ToolContext& context, const core::Json& input);

// `query` (a text, else empty): {"photos": the host's list}, "Searched
// Unsplash for \"query\" (n photos)", a reading.
ToolAnswer search_photos_tool(ToolContext& context, const core::Json& input);

// `id` (required): the downloaded photo becomes the background ("unsplash",
// its record without "credit"). {"ok": true, "credit": ... or null},
// "Background: photo by " + the author (else Unsplash), an edit.
ToolAnswer use_photo_tool(ToolContext& context, const core::Json& input);

// `query` (a text, else empty), `instrumental` (true unless false):
// {"tracks": the host's list}, "Searched Jamendo for \"query\" (n tracks)",
// a reading.
ToolAnswer search_music_tool(ToolContext& context, const core::Json& input);

// `id` (required), `volume` (passed on): the downloaded track becomes the
// music through set_music. {"ok": true, "track", "credit"}, "Music: \"name\"
// by artist" (else the file), an edit.
ToolAnswer use_music_tool(ToolContext& context, const core::Json& input);

// `track` (trimmed; else the music playing now, else "no background music is
// playing: name the track"), `favorite` (true unless false). {"ok": true,
// "name", "favorite"}, "Added \"name\" to favorites" / "Removed \"name\" from
// favorites", a reading.
ToolAnswer favorite_music_tool(ToolContext& context, const core::Json& input);

// `path` and `use_as` ("background", "music" or "camera_look", exactly), both
// required. A link (http:// or https://) is for music only. A file of this
// computer must be of the kind it is used as, by its extension: an image for
// the background, an audio file for music, a .cube table for a camera look;
// so no other file of this computer is copied into the package. The file the
// host brought in becomes the background image, the music (unmuted, raised
// to 0.3 below 0.2) or the camera `lut`. {"fileName"}, "Imported " + name,
// an edit.
ToolAnswer import_file_tool(ToolContext& context, const core::Json& input);

}  // namespace kr::agent
