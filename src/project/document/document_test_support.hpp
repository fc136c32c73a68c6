#pragma once
// Small builders of document records for tests of every library: a played
// slice of the recording and a voice-over take, with what a test does not
// care about left at the record's defaults. A test sets the fields it checks
// on what these return.

#include <cstdint>
#include <string>
#include <utility>

#include "project/document/items.hpp"
#include "project/document/slice.hpp"

namespace kr::project::testing {

// The slice `id` playing the recording from `source_start` to `source_end`
// ms, `time_scale` times as long as the source (1 / speed).
inline Slice video_slice(std::string id, double source_start, double source_end, double time_scale = 1) {
  Slice slice;
  slice.id = std::move(id);
  slice.sourceStartMs = source_start;
  slice.sourceEndMs = source_end;
  slice.timeScale = time_scale;
  return slice;
}

// The voice-over take `id` playing "<id>.wav" from source time `anchor` for
// `duration` ms on the timeline's voice-over lane `lane`.
inline VoiceOver voice_over_take(std::string id, double anchor, double duration, std::uint32_t lane = 0) {
  VoiceOver take;
  take.fileName = id + ".wav";
  take.id = std::move(id);
  take.sourceStartMs = anchor;
  take.voiceoverDurationMs = duration;
  take.krLayer = lane;
  return take;
}

}  // namespace kr::project::testing
