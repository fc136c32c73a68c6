#include "project/editing/voice_overs.hpp"

#include <utility>

#include "core/id.hpp"

namespace kr::project {

VoiceOver new_recorded_voice_over(std::string file_name, double source_start_ms, double duration_ms) {
  VoiceOver take;
  take.id = core::new_id();
  take.sourceStartMs = source_start_ms;
  take.voiceoverDurationMs = duration_ms;
  take.isDisabled = false;
  take.fileName = std::move(file_name);
  take.timeScale = 1;
  take.volume = 1;
  take.source = Json{{"type", "microphone"}};
  take.attachMode = "first-frame";
  take.hideRecording = false;
  take.krFileOffsetMs = 0;
  take.krLayer = 0;
  take.krBoostDb = 0;
  return take;
}

}  // namespace kr::project
