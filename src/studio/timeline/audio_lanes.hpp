#pragma once
// The voice-over takes and music clips on the timeline's audio lanes, drawn
// over the track lanes (studio/timeline/track_lanes.hpp): each item's box
// on its lane, dimmed when muted or disabled and outlined when selected,
// with its waveform, a music clip's fade ramps and a label of kind and
// volume. A click selects the item and seeks, a right click opens its menu,
// a press dragged on it starts a move and on its first or last 6 px a trim,
// which the timeline panel carries on (app/timeline/audio_drags.hpp).

#include <optional>

#include "app/editor/panel_states.hpp"
#include "app/editor/axis.hpp"
#include "studio/timeline/track_lanes.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Draws and handles every take and music clip for one frame on the lanes of
// `view`; may set `seek`, the selection, the context menu, the lane item
// drag slot and the peak maps of `state` (emptied whenever the player's
// audio revision moves; peaks are made outside the player's lock). GUI
// thread, inside the timeline panel's window, right after `track_lanes_ui`.
void audio_lanes_ui(app::TimelineState& state, app::EditorState& editor, const AudioLanesView& view,
                    std::optional<double>& seek);

}  // namespace kr::studio
