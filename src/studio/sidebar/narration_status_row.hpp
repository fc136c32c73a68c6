#pragma once
// The status line of the running narration job: what it does, a bar while
// model files download, and "Cancel".

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Draws nothing while no narration job runs. Otherwise 4 points of space, a
// row with a spinner (only when no bar shows) and the job's text, the bar
// (`app::narration_status_bar`), and "Cancel", which sets the job's cancel
// flag; the row stays until the poll has ended the job.
void narration_job_status_row(app::EditorState& editor);

}  // namespace kr::studio
