#pragma once
// The recording controls: a floating bar at the bottom of the main window
// that counts down, then shows the recorded time with finish, pause or
// resume, chapter, start-over and delete buttons, and "Finishing…" while the
// recording becomes a project. It fills `FrameHooks::draw_recording`.
//
// The bar draws the view of `app/recorder/hud_frame.hpp` and hands it the
// clicks and the Escape key; all the screen keeps between frames lives in
// the `RecorderScreen`. The window's shape follows `controls_rects`. With a
// camera the frame shows the camera bubble first (recorder/camera_bubble.hpp);
// Escape counts there too.

#include "app/shell/app.hpp"
#include "app/recorder/hud_frame.hpp"
#include "app/shell/screen.hpp"

namespace kr::studio {

// One frame of the recording controls over `screen` in the main window's
// viewport, acting through `ops`.
app::HudOutcome recording_hud(app::App& app, app::Frame& frame, app::RecorderScreen& screen,
                              const app::RecorderOps& ops, const app::HudClock& clock);

// `recording_hud` on the real recorder and the program's clock, as the
// frame's hook.
app::HudOutcome recording_hud_now(app::App& app, app::Frame& frame, app::RecorderScreen& screen);

}  // namespace kr::studio
