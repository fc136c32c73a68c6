#pragma once
// The sidebar's Chapters tab: the video's chapters in the times of the
// edited video, added at the playhead, jumped to, renamed and removed, and
// their list as a YouTube description expects it, with YouTube's warnings.

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// One row per chapter on the timeline (chapters inside a cut are counted in
// a line of their own). After the rows: a title edit whose field has lost
// the focus is committed as one undo step, then a requested jump (playback
// stops on the chapter), then a requested removal.
void chapters_tab(app::EditorState& editor);

}  // namespace kr::studio
