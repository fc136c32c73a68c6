#pragma once
// set_audio_detached and update_audio: the tools for the recorded audio and
// the other audio items of the first scene.
//
// The recorded microphone and system audio are detached exactly when the
// scene stores a `krAudioClips` list (an empty one included); without it the
// recorded audio follows the video slices. update_audio changes one audio
// item that get_project lists: a detached audio clip, a voice-over take or a
// music part, told apart by where its id is found (in that order). Both tools
// read and check every input before they store anything.

#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"

namespace kr::agent {

// `detached` (a boolean, else "`detached` must be true or false").
// Detaching makes one clip per recording slice and recorded track of the
// context, end to end from 0 ("this recording has no microphone or system
// audio" without tracks): {"ok": true, "note": "call get_project for the
// audio clip ids"}, "Detached the audio". Relinking drops the stored list
// and with it every edit of the clips: {"ok": true}, "Relinked the audio to
// the video". Both edits. Asking for the present state is a reading:
// {"ok": true, "note": "already so"}, "Audio is already detached" / "Audio
// already follows the video".
ToolAnswer set_audio_detached_tool(ToolContext& context, const core::Json& input);

// `id` (required), then `start_ms`, `volume` (clamped into 0..2) and `muted`
// for every kind, read before the look-up; then by kind:
// - audio clip: `start_ms` (at least 0, timeline time), `speed` (0.25..16),
//   `boost_db` (0..24): "Changed an audio clip";
// - voice-over: `start_ms` (clamped into the video, then anchored at the
//   recording time shown there), `disabled` (else `muted`) as its disabled
//   flag, `boost_db` (0..24): "Changed a voice-over";
// - music part: `start_ms` (at least 0), `duration_ms` (at least 200),
//   `fade_in_ms`, `fade_out_ms` (at least 0), `volume` (at most 1), `track`
//   (its own file, which unmutes it); the whole music list is stored, so the
//   implicit part becomes a stored one: "Changed the music".
// Keys a kind does not use are not read. "no audio clip, voice-over or music
// part " + id when nothing has the id. {"ok": true}, an edit.
ToolAnswer update_audio_tool(ToolContext& context, const core::Json& input);

}  // namespace kr::agent
