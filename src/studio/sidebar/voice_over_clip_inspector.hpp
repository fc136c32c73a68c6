#pragma once
// The inspector of the voice-over take selected on the timeline: its place,
// volume, mute and boost, its clip actions, and then either the AI voice
// section (a take read from a script: its voice and script, read again in
// place) or the enhance section (a recorded take: clean-up or re-voicing by
// ElevenLabs).

#include "library/narration/narration_read.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// One frame. Draws nothing without a selected take; a selection that names
// no take on the timeline is cleared. Volume is one undo step per slider
// gesture, Mute and a boost chip one step each. Readings use `services`.
void voice_over_clip_inspector(app::EditorState& editor, const library::NarrationServices& services = {});

}  // namespace kr::studio
