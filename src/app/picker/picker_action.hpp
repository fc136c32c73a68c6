#pragma once
// What the start picker asks the shell for in a frame.

#include <filesystem>
#include <variant>

#include "app/services/prefs.hpp"
#include "app/picker/sources.hpp"

namespace kr::app {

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

}  // namespace kr::app
