#pragma once
// What the window picker and the permissions window ask of the desktop:
// fitting a window to an aspect ratio, moving another program's window, and
// the system's privacy settings.

#include <cstdint>
#include <system_error>

#include "core/result.hpp"
#include "platform/windows.hpp"
#include "recording/capture_source.hpp"

namespace kr::recording {

// The rectangle the window picker gives `window` for the aspect ratio
// `ratio` (width / height) inside `area` (the part of its display it may
// use); all in the same unit. The window keeps its height when it can, takes
// the width the ratio asks, and shrinks evenly until it fits the area, around
// its old centre but inside the area (at the area's left or top edge when the
// rounded size does not fit). Sizes and positions are rounded, halves away
// from zero.
Rect fit_window_to_aspect(const Rect& window, double ratio, const Rect& area);

// Moves and resizes a window of process `pid` so that its visible frame
// becomes `target` (points). `hint` (points) picks among the process's
// windows: the one whose frame is nearest to it (the least sum of the
// differences of x, y, width and height; the front-most on a tie). False when
// the process has no window to pick or the system refuses the move.
bool move_window(std::uint32_t pid, const Rect& hint, const Rect& target,
                 const platform::WindowService& windows = platform::system_windows());

// The five permissions of the permissions window, in its order.
enum class PermissionKind : std::uint8_t { ScreenRecording, InputMonitoring, Microphone, Camera, Accessibility };

// Opens the system's settings page for `permission`. X11 desktops grant
// these without settings pages, so nothing opens and there is never an
// error; callers ignore errors anyway.
Result<void, std::error_code> open_privacy_settings(PermissionKind permission);

}  // namespace kr::recording
