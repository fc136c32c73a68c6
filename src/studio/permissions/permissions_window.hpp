#pragma once
// The permissions window: its own always-on-top native window, 480 points
// wide, whose height follows its content: the logo and welcome, the
// "Required" and "Optional" cards with a row per permission, the button row
// and, while a required permission is missing, the footnote.

#include <cstdint>

#include "app/shell/app.hpp"

namespace kr::studio {

// The FrameHooks::permissions_window step: opens the window on its first
// frame (at the App's place for it), draws one frame of it and acts on its
// buttons. "Continue", "Continue anyway" and the window manager's close set
// the state's `closed`; the frame then drops the state and the window with
// it. Asks for a frame again after half a second, so the states it shows
// stay fresh.
void show_permissions_window(app::App& app, app::Frame& frame);

// The X11 window of the open permissions window, or 0 (tests).
std::uint64_t permissions_native_window(const app::App& app);

}  // namespace kr::studio
