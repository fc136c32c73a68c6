#pragma once
// The playhead's jump to the previous or next cut (the editor's "[" and "]"
// keys).

namespace kr::app {

struct EditorState;

// Moves the playhead to the nearest cut in the given direction. The cuts
// are every segment's output start and the timeline's end (0 without
// segments); the jump goes to the smallest one more than 1 ms after the
// playhead (forward), or the largest one more than 1 ms before it, so that a
// playhead already on a cut moves on to the next. When there is one:
// playback stops (the editor's flag and the player's), the playhead becomes
// the cut clamped to [0, timeline end], the player's position follows it with
// its clock anchor cleared, and the result is true. Otherwise nothing
// changes and the result is false. GUI thread.
bool nearest_segment_edge(EditorState& editor, bool forward);

}  // namespace kr::app
