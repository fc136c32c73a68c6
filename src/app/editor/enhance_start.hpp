#pragma once
// Starting the enhancement of a voice-over take from the voice-over panel:
// what the button reads, whether the take already sounds that way, and the
// start itself, which records the running job in the editor state.

#include <optional>
#include <string>
#include <string_view>

#include "library/voices/voice_backend.hpp"
#include "project/document/items.hpp"
#include "speech/cloud_voices.hpp"

namespace kr::app {

struct EditorState;

// The label a job of `voice` reports: the voice id, or "clean" for Clean up.
std::string enhance_label(const std::optional<std::string>& voice);

// Whether the take's enhancement already is that of `voice`.
bool enhance_already(const project::VoiceOver& take, const std::optional<std::string>& voice);

// "Clean up voice-over", or "Re-voice as <name>" with the catalogue's name of
// the voice ("this voice" when it has none).
std::string enhance_button_text(const std::optional<std::string>& voice,
                                const speech::CloudVoiceCatalogue& catalogue = speech::process_cloud_voices());

// Starts enhancing the voice-over `voice_over_id` of the first scene, from
// its original recording, in `voice` (none: Clean up), and records the job,
// the take and the voice in `editor`, clearing the progress and the last
// error. False, starting nothing, while an enhancement runs or when the
// project holds no such voice-over.
bool start_enhance(EditorState& editor, std::string_view voice_over_id, const std::optional<std::string>& voice,
                   const library::VoiceBackend& backend = library::process_voice_backend());

}  // namespace kr::app
