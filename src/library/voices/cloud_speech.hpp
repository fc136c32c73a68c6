#pragma once
// Speech from the cloud voices: one text read by a catalogue voice or by the
// studio voice through the backend function "voice", and the request path of
// the studio voice that remakes it once when the backend has put it away.
//
// Both block their thread for the length of a request: call them off the
// GUI thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "speech/speech_audio.hpp"
#include "library/voices/voice_backend.hpp"

namespace kr::library {

// The voice as the backend names it: "my_voice" for exactly "el_my_voice",
// any other id unchanged.
std::string backend_voice_name(std::string_view voice_id);

// The request body: `device`, `voice` (as `backend_voice_name`), `text`,
// `speed` (null when not finite) and, only when given, `language`, in this
// order. Needs the computer identifier.
core::Json cloud_speech_request(std::string_view device, std::string_view text, std::string_view voice_id,
                                double speed, std::optional<std::string_view> language);

// Reads `text` with the cloud voice `voice_id` at `speed` (1 = normal), in
// `language` when given: the reply's Base64 `audio` (16-bit mono PCM at
// 24000 Hz) as speech at a peak of 0.89, with the words timed from its
// `alignment` when it has one. The studio voice goes through
// `post_studio_voice_request`. Errors: "ElevenLabs voices need this
// computer's id, which could not be read" (nothing sent), the request's
// message, "ElevenLabs returned no audio", the Base64 decoder's sentence.
Result<speech::SpeechAudio> speak_with_cloud_voice(std::string_view text, std::string_view voice_id, double speed,
                                                   std::optional<std::string_view> language,
                                                   const VoiceBackend& backend = process_voice_backend());

// Posts `body` to `function`: through `post_studio_voice_request` when
// `voice_id` is exactly "el_my_voice", else as a plain backend call (a 404
// giving its "not available yet" message).
Result<core::Json> post_voice_request(std::string_view function, const core::Json& body, std::uint64_t time_limit_s,
                                      std::optional<std::string_view> voice_id,
                                      const VoiceBackend& backend = process_voice_backend());

// The bytes of a reply's Base64 `audio`. Errors: "ElevenLabs returned no
// audio" when the reply holds no text there, the Base64 decoder's sentence.
Result<std::string> reply_audio_bytes(const core::Json& reply);

// Posts `body` (which names the studio voice) to `function`. A 409 (the
// studio voice was put away after a while unused) makes it again from the own
// voice the record names and sends the body once more; a 404 (the backend no
// longer knows it) forgets it here. Errors: the backend's message; "Your
// studio voice was put away after a while unused, and the voice it was made
// from is not on this computer. Make it again under Narration → My voice.";
// "Could not make your studio voice again: <error>".
Result<core::Json> post_studio_voice_request(std::string_view function, const core::Json& body,
                                             std::uint64_t time_limit_s,
                                             const VoiceBackend& backend = process_voice_backend());

}  // namespace kr::library
