#pragma once
// Questions the editor's canvas and panels ask of an open package: which
// source time an output time shows, the pixel sizes of the recorded area and
// of the shown picture there, the raw recorded frame (for the views that show
// the recording without styling), and where a voice-over file lives.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "core/result.hpp"
#include "render/layer.hpp"
#include "session/edit_session.hpp"
#include "session/session_error.hpp"

namespace kr::session {

// The source time shown at output time `t`: 0 without segments; otherwise
// the time the segments map `t` to, kept at least one frame of the recording
// before the end of the segment holding `t` (the last one past the end), and
// not before its start. A title card gives the time it stands at.
double frame_source_time(const EditSession& session, double t);
// The same on `segments` in place of the session's own (a timeline an edit
// would make).
double frame_source_time(const EditSession& session, const engine::SegmentList& segments, double t);

// The pixel size (width, `height`) that keeps the aspect of the recorded area
// shown at `t` at `height`: the width is even and at least 2.
std::pair<std::uint32_t, std::uint32_t> session_area_size_at(const EditSession& session, double t,
                                                            std::uint32_t height);

// The pixel size of the picture shown at `t` (the screen part's `uv` of the
// recording), each side at least 2.
std::pair<std::uint32_t, std::uint32_t> session_picture_size_at(const EditSession& session, double t);

// A frame of `width` x `height` that shows the recorded area at `t` as it
// was recorded: on black, no styling, no crop. Decodes the screen channel
// there (width limit `preview_width`, 60 / max(`decode_divisor`, 1) frames
// per second), then clears the previous frame time, so the next styled frame
// counts as a jump. Fails with the channel's decoding error.
Result<render::FrameScene, SessionError> session_video_frame_at(EditSession& session, double t, std::uint32_t width,
                                                                std::uint32_t height);

// The voice-over file `file_name` of the package: in its "voiceovers"
// folder. None for a name that is no plain file name (empty, ".", "..", with
// a separator or a drive, absolute), so a project cannot point elsewhere.
// Does not look at the disk.
std::optional<std::filesystem::path> voice_over_file_path(const EditSession& session, std::string_view file_name);

}  // namespace kr::session
