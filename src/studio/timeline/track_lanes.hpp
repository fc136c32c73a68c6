#pragma once
// The timeline's audio lanes and the recording's detached audio clips on
// them: the lanes' backgrounds and "L1", "L2", ... labels, the lane offered
// for a drop while an item is moved, and each detached microphone or
// system-audio clip's box, waveform, label and trim handles. A click on the
// lanes seeks, a right click opens the lanes' menu; a click on a clip
// selects it and seeks, a right click opens its menu, a press dragged on it
// or on one of its ends starts a move or a trim, which the timeline panel
// carries on (app/timeline/audio_drags.hpp).

#include <cstdint>
#include <optional>
#include <vector>

#include <imgui.h>

#include "app/editor/panel_states.hpp"
#include "app/editor/axis.hpp"
#include "project/timeline/audio_clip.hpp"
#include "studio/timeline/ruler.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Where the audio lanes lie this frame; the track lanes and the voice-over
// and music lanes get the same.
struct AudioLanesView {
  ImDrawList* painter = nullptr;
  // The visible rectangle of the lanes: drawing and hit areas are cut to it.
  TimelineRect area;
  float top = 0;                 // lane 0's top edge
  std::uint32_t lane_count = 1;  // the lanes shown, at least 1
  app::TimelineScale scale;
  const app::TimelineAxis* axis = nullptr;
  // The recording's audio tracks and the first scene's `krAudioClips` as
  // stored and placed (`app::scene_audio_clips_of_frame`); must not be null
  // and must outlive the call.
  const app::TimelineState::SceneAudioClips* clips = nullptr;
};

// Draws the lanes and the detached clips for one frame and handles the
// pointer on them; may set `seek` (the panel applies it after every lane),
// the selection, the context menu, the audio clip drag slot and the
// recording's waveform cache of `state`. Keeps nothing of its own: the
// toolkit remembers its hit areas by the clips' ids. GUI thread, inside the
// timeline panel's window.
void track_lanes_ui(app::TimelineState& state, app::EditorState& editor, const AudioLanesView& view,
                    std::optional<double>& seek);

}  // namespace kr::studio
