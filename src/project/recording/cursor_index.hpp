#pragma once
// The cursor index `cursors.json` of a recording folder: the cursor images the
// recording saved, with their hot spots and sizes.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_reader.hpp"
#include "core/project_error.hpp"
#include "core/result.hpp"
#include "project/config/values.hpp"
#include "project/record.hpp"

namespace kr::project {

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct CursorInfo {
  std::string id;  // input events name the cursor by it (`cursorId`)
  Point hotSpot;   // the pointer position within the image
  Size standardSize;
  bool systemCursor = false;
  JsonMap extra;  // every other key, in file order

  friend bool operator==(const CursorInfo&, const CursorInfo&) = default;
};

// Parses the text of a cursor index: a JSON array of cursor objects. One bad
// cursor fails the whole index. Errors carry line and column.
Result<std::vector<CursorInfo>, core::JsonError> parse_cursors(core::JsonReader& reader);

// Reads `cursors.json` in `recording_folder`. A missing or unreadable file, or
// one that is not valid UTF-8, gives Io with its path; text that is not an
// index gives Json with its path.
Result<std::vector<CursorInfo>, core::ProjectError> load_cursors(const std::filesystem::path& recording_folder);

// The image of `cursor`: "<id>.png" in the "cursors" folder of
// `recording_folder`. None when the id does not make a plain file name (it is
// empty, or has a separator, "." or ".." and would leave the folder; logged as
// a warning). Does not look at the file system.
std::optional<std::filesystem::path> cursor_image_path(const std::filesystem::path& recording_folder,
                                                       const CursorInfo& cursor);

}  // namespace kr::project
