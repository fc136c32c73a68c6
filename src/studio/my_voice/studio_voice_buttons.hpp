#pragma once
// The studio voice's controls in the my-voice panel: the note shown while
// ElevenLabs works on it, and the row under an own voice that has it.

#include <string>

#include "library/voices/studio_voice.hpp"

namespace kr::studio {

// A spinner and "ElevenLabs is working on your studio voice…".
void studio_voice_working_note();

// "Use studio version" (the chosen voice becomes "el_my_voice") and
// "Remove", which starts deleting the studio voice unless a studio job runs.
// True when the chosen voice changed.
bool studio_voice_actions(library::StudioVoiceJob& job, std::string& chosen_voice,
                          const library::VoiceBackend& backend = library::process_voice_backend());

}  // namespace kr::studio
