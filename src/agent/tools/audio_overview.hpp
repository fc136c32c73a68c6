#pragma once
// The audio section of the project overview: what sound the project holds
// and where it plays, with the ids the audio tools take.

#include "agent/tools/json_text.hpp"
#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"
#include "engine/timeline.hpp"

namespace kr::agent {

// For the project's first scene, whose timeline is `segments`:
//   "recordedTracks"  the context's recorded tracks, "microphone" or
//                     "systemAudio", in the context's order;
//   "detached"        whether the scene stores its own audio clip list;
//   "audioClips"      the stored clips as stored (none left out for a cut):
//                     "id", "track", "startMs", "endMs" (start + source
//                     length / speed; null for speed 0), "volume", "muted",
//                     "speed", "boostDb" (null when none);
//   "music"           "track" (the configured file, null without music),
//                     "volume", "muted" and "parts" (engine's
//                     project_music_clips: the stored parts, or one implicit
//                     part "music" over the whole video; none without music):
//                     "id", "startMs", "endMs", "track", "volume", "muted",
//                     "fadeInMs", "fadeOutMs";
//   "voiceOvers"      the takes that play (engine's voice_over_placements, by
//                     start): "id", "startMs", "endMs", "volume", "boostDb",
//                     "disabled", and for a take read by a synthetic voice
//                     "aiVoice" and "text" (the text read, null when none).
// Times are rounded to a tenth of a millisecond; other numbers are as stored,
// null when not finite. A project without a scene gives the section of an
// empty scene. Never fails, changes nothing.
core::Json audio_overview_json(const ToolContext& context, const engine::SegmentList& segments);

// The same section written as the value of the member whose key `out` has
// just written.
void write_audio_overview(JsonText& out, const ToolContext& context,
                          const engine::SegmentList& segments);

}  // namespace kr::agent
