#pragma once
// Stand-in for the voice-over take command that the insert menu's voice-over
// entry calls while a take records; the voice-over takes commands replace it
// (same name and arguments).

#include "app/editor/editor_state.hpp"

namespace kr::app {

// Ends the take being recorded: stops playback and the take's microphone.
// The stand-in does not yet keep the take in the project.
void add_voice_over_take(EditorState& editor);

// Starts a voice-over take (the editor's R key). The stand-in opens the
// voice-over recorder window with the microphones listed anew and records
// nothing yet.
void start_voice_over_recording(EditorState& editor);

}  // namespace kr::app
