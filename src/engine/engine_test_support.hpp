#pragma once
// Slices for the tests of this library.

#include <optional>
#include <string>

#include "project/document/slice.hpp"

namespace kr::engine::testing {

inline project::Slice video_slice(std::string id, double source_start, double source_end,
                                  double time_scale = 1) {
  project::Slice slice;
  slice.id = std::move(id);
  slice.sourceStartMs = source_start;
  slice.sourceEndMs = source_end;
  slice.timeScale = time_scale;
  return slice;
}

// A card held at `anchor` for `duration` ms.
inline project::Slice card_slice(std::string id, double anchor, double duration) {
  project::Slice slice = video_slice(std::move(id), anchor, anchor);
  slice.krCard = project::Card{duration, std::nullopt};
  return slice;
}

inline project::Slice with_transition(project::Slice slice, std::string kind, double duration) {
  slice.krTransition = project::Transition{std::move(kind), duration};
  return slice;
}

}  // namespace kr::engine::testing
