#pragma once
// The sidebar's Narration tab: the project's narration language, voice and
// speed, the voice preview, the on-device voice model, the script read into
// a new take at the playhead, and the narration takes already in the
// project, with the status row of the running job in the one place that
// suits it (`app::narration_status_place`) and the last error at the foot.

#include "library/narration/narration_read.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// One frame of the tab. Changes the project only in undo steps (the speed in
// one step per slider gesture); keeps no state of its own. Jobs use
// `services` (the process's by default).
void narration_panel(app::EditorState& editor, const library::NarrationServices& services = {});

}  // namespace kr::studio
