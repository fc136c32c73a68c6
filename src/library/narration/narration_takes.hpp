#pragma once
// What the editor does with the takes of a finished reading job: each take
// becomes a voice-over of the first scene, or gives its file to the
// voice-over it was read again for.

#include <string>
#include <vector>

#include "project/document/scene.hpp"
#include "library/narration/narration_job.hpp"

namespace kr::library {

// Applies `takes` in order to `scene`. A take that replaces a voice-over
// still in the scene gives it the new file and length, and the script and
// voice it was read with (a new `source`), from the start of the file
// (offset 0); its place, lane, volume and the rest stay. A take that
// replaces a voice-over deleted meanwhile is dropped. Any other take is added
// as a new voice-over at its `start_ms` (a new id, `source` {"type":
// "kokoro", "text", "voiceId"}, the recording shown). Returns the ids of the voice-overs added or changed, in
// order; none means the scene is unchanged (the editor then records no undo
// step).
std::vector<std::string> apply_narration_takes(project::Scene& scene, const std::vector<NarrationTake>& takes);

}  // namespace kr::library
