#pragma once
// The voice-over recorder: a 512 x 44 bar floating over the editor's canvas.
// Before a take it shows the grip, a live level meter of the chosen
// microphone, the microphone's name (a click opens the microphone menu),
// Record and a close cross; while a take runs, a pulsing red dot with the
// elapsed time, the take's level, a status line (the microphone, or a
// warning that the input is too loud or silent) and Stop. The bar can be
// dragged anywhere over the canvas (it keeps 4 points from the edges); its
// place is kept between runs and a double-click puts it back. The takes
// themselves are app/voice_over/voice_over_takes.hpp. GUI thread only.

#include "app/host/app_host.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Draws the bar over `area`, the canvas area. The canvas calls it every
// frame while `voice_over_window_open` is set or a take runs, after its own
// content and tool bar; whether a take runs is decided once at the start, so
// a take started or stopped by this call's button shows from the next frame.
// Asks for a repaint within 50 ms so that the meter and the time move.
void voice_over_recorder_overlay(app::EditorState& editor, const app::PointRect& area);

}  // namespace kr::studio
