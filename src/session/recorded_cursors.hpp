#pragma once
// The cursor pictures an open package draws: the images the recording saved
// of the cursors it saw, and the drawings of the built-in cursor sets.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "project/config/values.hpp"
#include "project/recording/cursor_index.hpp"
#include "render/gpu.hpp"
#include "render/texture.hpp"

namespace kr::session {

// One cursor image of the recording, uploaded.
struct RecordedCursor {
  render::GpuImage texture;  // premultiplied
  project::Point hot_spot;   // the pointer's place in the image (`hotSpot`)
  project::Size standard_size;  // the size at which it counts as scale 1
};

// The recording's cursor images by cursor id.
using RecordedCursors = std::unordered_map<std::string, std::shared_ptr<const RecordedCursor>>;

// A drawing of a built-in cursor set, uploaded.
struct CursorSprite {
  render::GpuImage texture;  // premultiplied, at the resolution the set draws
  project::Point hot_spot;   // in the cursor's own units
  project::Size size;        // the drawing's size in those units
};

// The built-in cursors drawn so far, by (set id, cursor name); an absent
// sprite records that the set has no drawing for the name.
using CursorSprites = std::map<std::pair<std::string, std::string>, std::optional<std::shared_ptr<const CursorSprite>>>;

// Uploads the cursor images of the recording folder `recording_folder`: for
// each entry of its `cursors.json`, in order, "cursors/<id>.png", a later
// entry replacing an earlier one of the same id. Nothing of this can fail
// the caller: without a readable index there are no cursors; an id that is
// no plain file name, and an image that is missing or does not decode, leave
// that cursor out.
RecordedCursors load_recorded_cursors(const render::Gpu& gpu, const std::filesystem::path& recording_folder);

}  // namespace kr::session
