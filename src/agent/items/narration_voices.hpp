#pragma once
// Which voice reads a narration take and in which language.
//
// The narrator is the user's choice, made in the Narration panel and stored
// as the project's `krNarrationVoice`; the model may name another voice only
// when the user asked for one in their message. The voice the model gives is
// honoured or dropped (requested_narration_voice), then turned into a voice
// id (resolve_narration_voice); the language comes from the model's
// `language`, a native online voice, the project's narration language or
// English (narration_language_from_input). Lower-casing is full Unicode case
// mapping and trimming removes Unicode white space.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "agent/text_result.hpp"
#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"

namespace kr::agent {

// The fifteen built-in voice ids in the order a name is looked up in:
// am_fenrir (the default narrator), am_michael, am_puck, af_heart, af_bella,
// af_nicole, el_eric, el_brian, el_george, el_daniel, el_sarah, el_matilda,
// el_alice, el_jessica, my_voice.
std::span<const std::string_view> narration_voice_ids();

// The input's `voice` (a string, trimmed, not blank) when the user asked for
// a voice: always when the request text is blank or the project has no
// narrator; else when the request (lower-cased, "voice-over", "voiceover"
// and "voice over" blanked) holds a name of the voice of at least 2 bytes
// (the id, its last piece after "_" or ":", the name of a host voice list
// entry with that id up to " (") or one of the words man, male, voice, woman,
// studio, female, accent, narrator, realistic, elevenlabs. None otherwise.
std::optional<std::string> requested_narration_voice(const ToolContext& context,
                                                     const core::Json& input);

// The voice id for `requested`: the narrator (a known `krNarrationVoice`, else
// "am_fenrir") when none; for "my_voice" the own voice chosen as narrator or
// the first own voice ("the user has not made their voice yet: they can under
// Narration → My voices"); a known id as it is; else a name looked up in the
// own voices, the built-in ids (the part after "_") and the online voices
// ("unknown voice " + the voice, with "; the user's own voices are " + their
// names when there are any).
TextResult<std::string> resolve_narration_voice(const ToolContext& context,
                                                std::optional<std::string_view> requested);

// The language code for a take read by `voice_id`: the input's `language`
// (trimmed, lower-cased; "" and "en" are English; else two or three letters
// a to z); else the `language` of the online voice's entry when not "en";
// else the project's narration language; none means English.
TextResult<std::optional<std::string>> narration_language_from_input(const ToolContext& context,
                                                                     const core::Json& input,
                                                                     std::string_view voice_id);

}  // namespace kr::agent
