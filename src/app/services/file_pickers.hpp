#pragma once
// The open-project folder dialog and the video file dialog, through the
// platform's dialogs (the desktop's own by default, so that tests pass their
// own).

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.hpp"
#include "platform/dialogs.hpp"

namespace kr::app {

// The title of the open-project folder dialog.
inline constexpr std::string_view kOpenProjectDialogTitle = "Open a Kestrova or Ruzadevoridi project";

// The folder dialog of the open-project action, starting in the projects
// folder when it exists. Of the picked folder and its ancestors the first
// whose extension is exactly "kestrova" or "ruzadevoridi" is returned (so a
// folder picked inside a package opens the package), else the picked folder.
// nullopt when cancelled; a dialog that cannot be shown (no dialog program:
// `platform::kNoDialogProgram`) fails with its reason, which is also logged.
// Blocks the calling thread while the dialog is open.
Result<std::optional<std::filesystem::path>> pick_project_folder(
    platform::Dialogs& dialogs = platform::system_dialogs());

// The file dialog for a video to start a new project from: one filter
// "Video" of mov, mp4 and m4v, no title, no start folder. nullopt when
// cancelled; fails as `pick_project_folder` does.
Result<std::optional<std::filesystem::path>> pick_video_file(platform::Dialogs& dialogs = platform::system_dialogs());

}  // namespace kr::app
