#pragma once
// add_narration and update_narration: takes read aloud by a synthetic voice.
//
// A narration take is a voice-over of the first scene whose `source` is
// {"type": "kokoro", "text", "voiceId"}. The editor reads the text aloud
// during the call (host_synthesize_narration) and stores the take's
// transcript; the tool then stores the take. Every check, the host's answer
// included, comes before the first change, so a failure leaves the project
// as it was (the audio file the host wrote stays in the package).

#include <string>
#include <string_view>

#include "agent/host.hpp"
#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"
#include "project/document/items.hpp"

namespace kr::agent {

// A new take of `take` anchored at source `anchor_ms`: a new id, the take's
// file and length, `source` {"type": "kokoro", "text": text, "voiceId":
// voice_id}, "first-frame", time scale and volume 1, no offset, layer or
// boost, enabled, the recording shown.
project::VoiceOver new_narration_voice_over(const NarrationTake& take, double anchor_ms,
                                            std::string_view text, std::string_view voice_id);

// `text` (trimmed, not blank: "`text` is required"), `start_ms` (a number on
// the timeline), `voice`, `language` and `speed` (0.5..2; without one the
// project's narration speed limited to 0.7..1.3, else 1). Appends the take:
// {"id", "startMs", "endMs", "voice", "language", "note" when the take runs
// past the end}, "Narration 0:08.0 – 0:10.0".
ToolAnswer add_narration_tool(ToolContext& context, const core::Json& input);

// `id` of a narration take, and any of `text`, `voice`, `speed` and
// `language` (a `language` key of any value counts). Reads the take again in
// place with the new values (its stored text and voice when not given): new
// file, length and source, file offset 0, everything else kept. The same
// result keys as add_narration, "Narration at 0:05.0 read again".
ToolAnswer update_narration_tool(ToolContext& context, const core::Json& input);

}  // namespace kr::agent
