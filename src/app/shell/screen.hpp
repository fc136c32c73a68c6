#pragma once
// The application's current screen, and the new-project screen's answer in a
// frame. The start picker's action is app/picker/picker_action.hpp, the
// recording screen's outcome app/recorder/recorder_screen.hpp.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/jobs.hpp"
#include "app/jobs/job_error.hpp"
#include "app/jobs/job_progress.hpp"
#include "app/services/prefs.hpp"
#include "app/picker/picker_action.hpp"
#include "app/picker/picker_state.hpp"
#include "app/recorder/recorder_screen.hpp"
#include "app/editor/editor_state_ptr.hpp"

namespace kr::app {

// The start picker, with its state.
struct PickerScreen {
  PickerState state;
};

// The recording controls of a recording being made.
struct RecordingScreen {
  RecorderScreen state;
};

// The editor, with the open project (held in a heap allocation of its own).
struct EditorScreen {
  EditorStatePtr state;
};

// A project job running: the receiving end of its one answer, the path being
// opened (or, for an append, the path being appended), the job's progress,
// and when the job started (the host's clock, seconds), from which the
// progress card estimates the time left.
struct LoadingScreen {
  core::ReplyReceiver<OpenOutcome> answer;
  std::filesystem::path source;
  JobProgress progress;
  double started_seconds = 0;
};

// A new project from a video or a Loom link: no state of its own.
struct NewProjectScreen {};

// One of five screens. Replacing the screen drops the old one's state: for
// the editor the open project, for the loading screen the receiving end (a
// job still running then answers nobody).
using Screen = std::variant<PickerScreen, RecordingScreen, EditorScreen, LoadingScreen, NewProjectScreen>;

// The screen's name: "picker", "recording", "editor", "loading",
// "new project" (logs and tests).
std::string_view screen_name(const Screen& screen);

// What the new-project screen gives in a frame.
namespace new_project_answer {
struct None {};
struct Choose {};  // the video file dialog
struct Back {};    // back to the start picker
struct Import {
  std::string link;  // a Loom share link, white space trimmed
};
}  // namespace new_project_answer

using NewProjectAnswer = std::variant<new_project_answer::None, new_project_answer::Choose, new_project_answer::Back,
                                      new_project_answer::Import>;

}  // namespace kr::app
