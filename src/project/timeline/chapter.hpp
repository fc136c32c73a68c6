#pragma once
// A named part of the finished video, kept under the scene's `krChapters` key
// (see project/timeline/scene_lists.hpp). A chapter starts at a source time,
// or sits on a title card slice: `card` then names the slice and `sourceMs`
// holds the card's source anchor, used when the slice is gone. The stored
// list keeps its written order; the timeline engine sorts its mapped copy.

#include <optional>
#include <string>

#include "project/record.hpp"

namespace kr::project {

struct Chapter {
  std::string id;
  std::string title;
  double sourceMs = 0;              // where the chapter starts, in recording time
  std::optional<std::string> card;  // id of the title card slice it sits on
  JsonMap extra;
};

// Reads a chapter object: `id` and `title` required, `sourceMs` 0 and `card`
// absent when missing (`card` also when null); other keys are kept in
// `extra`. Anything but an object fails expecting "struct Chapter".
ReadResult<Chapter> deserialize_chapter(Json value);
// `id`, `title`, `sourceMs` (always), `card` (when set), then the extra keys.
Json serialize_chapter(const Chapter& chapter);

template <> struct JsonCodec<Chapter> : CodecOf<deserialize_chapter, serialize_chapter> {};

}  // namespace kr::project
