#pragma once
// The sidebar section of the selected detached audio clip: its track and
// place on the timeline, volume, speed, boost, mute, deletion and lane.

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Draws the section while the selected audio clip id matches an entry of the
// first scene's audio clips; clears the selection and draws nothing when it
// matches none (or the scene has no list). The volume is a live slider; the
// other controls are one undo step each.
void audio_clip_inspector(app::EditorState& editor);

}  // namespace kr::studio
