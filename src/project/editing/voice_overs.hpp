#pragma once
// New voice-over takes of a scene: the one record that a recorded take, a
// narration read aloud and the agent's narration all start from.

#include <string>

#include "project/document/items.hpp"

namespace kr::project {

// A new take of the file `file_name` (in the package's "voiceovers" folder)
// anchored at source time `source_start_ms`, `duration_ms` long: a fresh id,
// `source` {"type": "microphone"}, "first-frame", time scale and volume 1,
// enabled, the recording shown, no file offset, lane or boost (so those keys
// are not written) and no other keys. Callers whose take was not recorded
// replace `source` with their own description.
VoiceOver new_recorded_voice_over(std::string file_name, double source_start_ms, double duration_ms);

}  // namespace kr::project
