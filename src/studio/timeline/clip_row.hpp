#pragma once
// The timeline's clip row: one box per segment of the edited video, from
// 58 to 120 px below the panel's top. Recording clips carry divider lines,
// the waveform of the recording's own audio and a label of duration and
// speed; title cards their icon, name and duration. A badge marks each clip
// with a transition, a scissors disc in the chapter band each cut. A click
// on a box selects the clip and seeks there, a drag across boxes scrubs, a
// right click selects the clip and opens its menu at the time under the
// pointer, and the handles inside a recording clip's ends start its edge
// drags (app/timeline/gestures.hpp). What shows where comes from
// app/timeline/clip_row_rules.hpp.

#include <optional>

#include <imgui.h>

#include "app/editor/panel_states.hpp"
#include "app/editor/axis.hpp"
#include "studio/timeline/ruler.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Draws the row for one frame onto `painter` (clipped to the panel by the
// caller) and runs its clicks, drags and right click, after the panel's
// background hit area so that the boxes take the pointer. Keeps the
// recording's waveform current (`waveform_peaks` into `state`). Returns the
// output time the row seeks to this frame, if any. GUI thread, inside the
// panel's window.
std::optional<double> clip_row(ImDrawList* painter, const TimelineRect& panel, const app::TimelineScale& scale,
                               const app::TimelineAxis& axis, app::TimelineState& state, app::EditorState& editor);

}  // namespace kr::studio
