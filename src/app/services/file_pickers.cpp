#include "app/services/file_pickers.hpp"

#include <system_error>

#include "core/log.hpp"
#include "platform/paths.hpp"
#include "app/services/file_kinds.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::app"); }

// Logs a dialog that could not be shown.
Result<std::optional<fs::path>> logged(Result<std::optional<fs::path>> picked) {
  if (!picked) log()->warn("no dialog could be shown: {}", picked.error().text());
  return picked;
}

}  // namespace

Result<std::optional<fs::path>> pick_project_folder(platform::Dialogs& dialogs) {
  platform::FolderDialog dialog{std::string(kOpenProjectDialogTitle), std::nullopt};
  std::error_code ec;
  if (auto projects = platform::user_folders().projects; projects && fs::is_directory(*projects, ec))
    dialog.start_folder = *projects;
  auto picked = logged(dialogs.pick_folder(dialog));
  if (!picked || !*picked) return picked;
  for (fs::path folder = **picked; !folder.empty(); folder = folder.parent_path()) {
    if (auto extension = path_extension(folder); extension && is_package_extension(*extension)) return folder;
    if (folder == folder.parent_path()) break;
  }
  return picked;
}

Result<std::optional<fs::path>> pick_video_file(platform::Dialogs& dialogs) {
  return logged(dialogs.pick_file({"", std::nullopt, {{"Video", {"mov", "mp4", "m4v"}}}}));
}

}  // namespace kr::app
