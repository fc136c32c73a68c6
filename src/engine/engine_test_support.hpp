#pragma once
// Slices and caption lines for the tests of this library.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/captions.hpp"
#include "project/document/document_test_support.hpp"
#include "project/document/slice.hpp"

namespace kr::engine::testing {

using project::testing::video_slice;
using project::testing::voice_over_take;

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

// A caption line of `words` from the first word's start to `end`.
inline CaptionLine line_of(std::vector<CaptionWord> words, double end) {
  CaptionLine line;
  line.start_ms = words.front().start_ms;
  line.end_ms = end;
  line.words = std::move(words);
  return line;
}

}  // namespace kr::engine::testing
