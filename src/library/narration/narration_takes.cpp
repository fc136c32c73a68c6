#include "library/narration/narration_takes.hpp"

#include <algorithm>

#include "project/editing/voice_overs.hpp"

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
    project::VoiceOver voice_over = project::new_recorded_voice_over(take.file_name, take.start_ms, take.duration_ms);
    voice_over.source = read_source(take);
    changed.push_back(voice_over.id);
    scene.voiceOvers.push_back(std::move(voice_over));
  }
  return changed;
}

}  // namespace kr::library
