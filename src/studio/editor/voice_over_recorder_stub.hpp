#pragma once
// Stand-in for the floating voice-over recorder until it is built: a small
// panel in the canvas with the microphone button (its menu is the real
// `voice_over_microphone_menu`) and Close. It records nothing; the recorder
// replaces this file. GUI thread only.

#include "app/app_host.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::studio {

// Draws the stand-in panel at the bottom right of `area` while the
// recorder window is open.
void voice_over_recorder_overlay(app::EditorState& editor, const app::PointRect& area);

}  // namespace kr::studio
