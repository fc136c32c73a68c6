#pragma once
// The user's Trash: files and folders moved there can be put back from the
// desktop's file manager.

#include <filesystem>

#include "core/result.hpp"

namespace kr::platform {

class Trash {
 public:
  virtual ~Trash() = default;

  // Moves the file, folder or link at `path` (absolute; a link is moved, not
  // what it points to) into the Trash, together with the record of where it
  // came from and when, and gives its new place. Nothing is copied: an item
  // that cannot be moved as a whole stays where it is.
  // Errors read "cannot move to the Trash (<reason> for <path>)".
  virtual Result<std::filesystem::path> move_to_trash(const std::filesystem::path& path) = 0;
};

// The desktop's Trash. On Linux the freedesktop.org layout: an item on the
// file system of $XDG_DATA_HOME goes to $XDG_DATA_HOME/Trash, one on another
// file system to ".Trash-<uid>" at the top of that file system; the item goes
// into "files/" under a free name and "info/<name>.trashinfo" holds its
// original path (percent-encoded) and the local deletion time.
Trash& system_trash();

}  // namespace kr::platform
