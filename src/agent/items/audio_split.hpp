#pragma once
// Splitting one audio item of the first scene in two at a timeline time: the
// road of the split tool when it is given an id.

#include <string_view>

#include "agent/tools/tool_context.hpp"

namespace kr::agent {

// Splits the item `id` at `at_ms` (timeline ms, finite), looking for it among
// the detached audio clips, then the voice-overs, then the music parts (the
// implicit part "music" included); the first kind that holds the id decides,
// even when its split is refused. The left part keeps the id, the right part
// gets a new one and goes right after it in its list:
// - an audio clip splits more than 50 ms inside both ends, on its own layer:
//   "Split audio at 1:05.3", else "1:05.3 is not inside that audio clip, or
//   too close to its edge";
// - a voice-over at least 200 ms inside both ends of where it plays, at a
//   time the timeline shows: "Split voice-over at 1:05.3", else "1:05.3 is
//   not inside that voice-over";
// - a music part at least 200 ms inside both ends (fading out and in over
//   1000 ms at the cut; the whole music list is stored): "Split music at
//   1:05.3", else "1:05.3 is not inside that music part, or too close to its
//   edge".
// {"right": the new id}, an edit; "no audio clip, voice-over or music part "
// + id when nothing has the id. A refused split changes nothing.
ToolAnswer split_audio_item(ToolContext& context, std::string_view id, double at_ms);

}  // namespace kr::agent
