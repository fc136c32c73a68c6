#pragma once
// The files being dragged over a window, while the drag is still over it.
// The window toolkit reports only the drop; on X11 the drag's source hands
// out its list of files ("text/uri-list") to whoever asks while the drag is
// on, so the window can say what a drop will do before it happens.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace kr::platform {

// The entries of a "text/uri-list": one per URI line (comment and blank
// lines skipped), a local file URI ("file:///…" or "file://localhost/…")
// as its percent-decoded path, any other entry as an empty path (an entry
// without a file path).
std::vector<std::filesystem::path> parse_uri_list(std::string_view text);

class DragPathReader {
 public:
  virtual ~DragPathReader() = default;
  // A drag entered the window: asks its source for its files (the answer
  // arrives later).
  virtual void drag_entered() = 0;
  // The drag left the window or was dropped: forgets its files.
  virtual void drag_ended() = 0;
  // A client message the window received (its message type, an atom of the
  // same X server): "XdndEnter" calls `drag_entered`, "XdndLeave" and
  // "XdndDrop" `drag_ended`; anything else is ignored. The toolkit hands
  // these out as its window-system events.
  virtual void handle_client_message(std::uint64_t message_type) = 0;
  // The files of the drag over the window, once its source has answered;
  // empty before that, without a drag, or when the source gave no list.
  // Reads the answer without waiting; call it once a frame.
  virtual std::vector<std::filesystem::path> hovered_paths() = 0;
};

// A reader on `display_name` (empty: $DISPLAY) with a connection and a
// hidden window of its own, so that the toolkit's own drop handling never
// sees its requests. Errors: no X server answers.
Result<std::unique_ptr<DragPathReader>> open_x11_drag_path_reader(const std::string& display_name = "");

}  // namespace kr::platform
