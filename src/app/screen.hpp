#pragma once
// The application's current screen and the per-frame answers of the screens:
// the start picker's action, the recording screen's outcome and the
// new-project screen's answer.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/jobs.hpp"
#include "app/jobs/job_error.hpp"
#include "app/jobs/job_progress.hpp"
#include "app/services/prefs.hpp"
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

// What the start picker asks for in a frame. The last control that fires in
// a frame wins.
namespace picker_action {
struct None {};
struct OpenPath {
  std::filesystem::path package;
};
struct OpenProject {};  // the open-project folder dialog
struct NewProject {};   // a new project from a video
struct RecordNow {
  RecordRequest request;
};
struct SelectArea {
  RecordRequest request;
};
struct SelectWindow {
  RecordRequest request;
};
struct SetAppearance {
  Appearance appearance;
};
struct SetCheckUpdates {
  bool on;
};
struct CheckUpdatesNow {};
struct MoveToTrash {
  std::filesystem::path package;
};
struct Quit {};
}  // namespace picker_action

using PickerAction =
    std::variant<picker_action::None, picker_action::OpenPath, picker_action::OpenProject, picker_action::NewProject,
                 picker_action::RecordNow, picker_action::SelectArea, picker_action::SelectWindow,
                 picker_action::SetAppearance, picker_action::SetCheckUpdates, picker_action::CheckUpdatesNow,
                 picker_action::MoveToTrash, picker_action::Quit>;

// What the recording screen gives in a frame.
namespace hud_outcome {
struct Continue {};
// The recording became the project package at `package`; `message`, when
// present, says what went wrong on the way (the error dialog shows it over
// the opened project).
struct OpenPackage {
  std::filesystem::path package;
  std::optional<std::string> message;
};
// The recording is over without a project; `message` is shown in the error
// dialog when present.
struct BackToPicker {
  std::optional<std::string> message;
};
}  // namespace hud_outcome

using HudOutcome = std::variant<hud_outcome::Continue, hud_outcome::OpenPackage, hud_outcome::BackToPicker>;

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
