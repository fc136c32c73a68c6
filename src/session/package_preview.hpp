#pragma once
// The still image every package carries, `QuickLook/Preview.png`: one output
// frame of the edited video, rendered off-screen on a GPU device of its own.
// The start screen shows it as the project's thumbnail and sharing uses it
// as the poster. Creating a package and every save from the editor ask for a
// new one.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "core/result.hpp"
#include "session/session_error.hpp"

namespace kr::session {

// The preview's height in pixels.
inline constexpr std::uint32_t kPreviewHeight = 540;

// The preview of an output of `width` x `height`: 540 pixels high, as wide as
// keeps the shape, rounded, then made even.
std::pair<std::uint32_t, std::uint32_t> preview_size(double width, double height);

// The output time shown for a video `length_ms` long: a tenth in, but at
// least one second in and never later than 100 ms before the end (0 for an
// empty timeline).
double preview_time_ms(double length_ms);

// Starts rendering the preview of `package` on a detached thread named
// "quicklook-preview" and returns at once. Failures are logged as warnings
// ("QuickLook preview for <path> failed: <error chain>"), never reported.
void spawn_package_preview(const std::filesystem::path& package);

// True while at least one render for `package` runs. Paths are compared as
// `core::path_lock_key` gives them, so a trailing separator, ".", ".." or a
// link makes no difference.
bool preview_in_progress(const std::filesystem::path& package);

// Adds `step` (+1 or -1) to the number of renders running for `package`.
void adjust_preview_count(const std::filesystem::path& package, std::int64_t step);

// Waits until no preview render runs, at most `limit`; true when none does.
// The program calls it before it ends, so a render is never cut off by the
// process going away under it (its GPU device, logger and files).
bool wait_for_package_previews(std::chrono::milliseconds limit);

// Renders the preview of `package` and writes it. Renders of one package run
// one at a time; the image is written whole to a temporary file and renamed
// over `Preview.png`, so a reader never sees half an image. A folder that is
// no package any more once the frame is drawn (deleted or moved meanwhile)
// gets nothing written and is no error. Errors: GPU creation, opening the
// package, building, drawing or reading back the frame, making the
// QuickLook folder, encoding or writing the image.
Result<void, SessionError> render_package_preview(const std::filesystem::path& package);

}  // namespace kr::session
