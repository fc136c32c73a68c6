#include "library/narration/narration_takes.hpp"

#include <algorithm>

#include "core/id.hpp"

namespace kr::library {

namespace {

// The source of a read take. It replaces the old source whole: an earlier
// enhancement's original file belongs to the old take, not to this one.
core::Json read_source(const NarrationTake& take) {
  return core::Json{{"type", "kokoro"}, {"text", take.text}, {"voiceId", take.voice}};
}

}  // namespace

std::vector<std::string> apply_narration_takes(project::Scene& scene, const std::vector<NarrationTake>& takes) {
  std::vector<std::string> changed;
  for (const NarrationTake& take : takes) {
    if (take.replaces) {
      const auto found = std::find_if(scene.voiceOvers.begin(), scene.voiceOvers.end(),
                                      [&](const project::VoiceOver& v) { return v.id == *take.replaces; });
      if (found == scene.voiceOvers.end()) continue;
      found->fileName = take.file_name;
      found->voiceoverDurationMs = take.duration_ms;
      found->krFileOffsetMs = 0;
      found->source = read_source(take);
      changed.push_back(found->id);
      continue;
    }
    project::VoiceOver voice_over;
    voice_over.id = core::new_id();
    voice_over.fileName = take.file_name;
    voice_over.sourceStartMs = take.start_ms;
    voice_over.voiceoverDurationMs = take.duration_ms;
    voice_over.hideRecording = false;
    voice_over.source = read_source(take);
    changed.push_back(voice_over.id);
    scene.voiceOvers.push_back(std::move(voice_over));
  }
  return changed;
}

}  // namespace kr::library
