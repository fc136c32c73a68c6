// The shell's small services over the platform's desktop interfaces.

#include "app/shell_services.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "core/log.hpp"
#include "core/unicode_case.hpp"
#include "platform/paths.hpp"
#include "project/package/import.hpp"
#include "recording/video_probe.hpp"
#include "app/recorded_takes.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kUpdateCheckInterval = 86'400;

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::app"); }

bool is_package_extension(std::string_view extension) {
  return extension == project::kPackageExtension || extension == kRuzadevoridiExtension;
}

// Logs a dialog that could not be shown.
Result<std::optional<fs::path>> logged(Result<std::optional<fs::path>> picked) {
  if (!picked) log()->warn("no dialog could be shown: {}", picked.error().text());
  return picked;
}

}  // namespace

fs::path recordings_dir() {
  if (auto recordings = platform::user_folders().recordings) return *recordings;
  if (auto stand_in = platform::stand_in_folder("recordings")) return *stand_in;
  // Not even a private folder can be made: a recording started there fails
  // on its own, with the system's reason.
  return fs::path("/nonexistent") / "kestrova-recordings";
}

void open_with_shell(std::string_view target, platform::ShellOpener& opener) {
  if (auto opened = opener.open(target); !opened) log()->warn("{}", opened.error().text());
}

Result<void> move_to_recycle_bin(const fs::path& path, platform::Trash& trash) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return fail_with(ec.message());
  KR_TRY(trash.move_to_trash(absolute));
  return {};
}

Result<void> trash_package(Prefs& prefs, const fs::path& path, platform::Trash& trash) {
  Result<void> moved;
  for (int attempt = 0; attempt < kTrashAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kTrashRetryWait);
    moved = move_to_recycle_bin(path, trash);
    if (moved) {
      forget_recent_project(prefs, path);
      return {};
    }
  }
  return moved;
}

void show_system_notification(std::string_view title, std::string_view body, platform::Notifier& notifier) {
  if (auto shown = notifier.notify(title, body); !shown)
    log()->info("no notification shown: {}", shown.error().text());
}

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

std::optional<std::string> path_extension(const fs::path& path) {
  std::optional<fs::path> last;
  for (const fs::path& part : path) {
    if (!part.empty() && part != ".") last = part;
  }
  if (!last || *last == ".." || *last == last->root_directory()) return std::nullopt;
  const std::string name = last->string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool is_audio_file(const fs::path& path) {
  static constexpr std::array<std::string_view, 9> kAudio{"wav", "mp3", "m4a", "aac", "ogg",
                                                         "aif", "caf", "flac", "aiff"};
  auto extension = path_extension(path);
  if (!extension) return false;
  return std::find(kAudio.begin(), kAudio.end(), core::ascii_lower(*extension)) != kAudio.end();
}

bool is_openable_path(const fs::path& path) {
  // The name alone decides for packages; only videos need the file itself.
  if (auto extension = path_extension(path); extension && is_package_extension(core::ascii_lower(*extension)))
    return true;
  return recording::is_video_file(path) || is_recording_folder(path);
}

bool update_check_due(const Prefs& prefs, std::uint64_t now_seconds, bool fake_version) {
  if (!prefs.check_updates) return false;
  if (prefs.last_update_check) {
    const std::uint64_t last = *prefs.last_update_check;
    const std::uint64_t elapsed = now_seconds >= last ? now_seconds - last : 0;
    if (elapsed < kUpdateCheckInterval) return fake_version;
  }
  return true;
}

std::uint64_t unix_seconds_now() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

bool claim_daily_update_check(Prefs& prefs) {
  const std::uint64_t now = unix_seconds_now();
  if (!update_check_due(prefs, now, std::getenv("KR_FAKE_VERSION") != nullptr)) return false;
  prefs.last_update_check = now;
  save_prefs_unasked(prefs);
  return true;
}

std::optional<fs::path> command_line_open_path(std::span<const char* const> argv) {
  if (argv.size() < 2 || argv[1] == nullptr) return std::nullopt;
  fs::path path(argv[1]);
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (fs::is_directory(status)) return path;
  if (recording::is_video_file(path)) return path;
  if (auto extension = path_extension(path); extension && is_package_extension(*extension)) return path;
  // Nothing there at all: opening it says so, rather than nothing happening.
  if (!path.empty() && !fs::exists(status)) return path;
  return std::nullopt;
}

std::string unopenable_file_text(const fs::path& path) {
  const fs::path name = path.filename().empty() ? path.parent_path().filename() : path.filename();
  return "Kestrova cannot open “" + core::path_display(name.empty() ? path : name) +
         "”. It opens Kestrova and Ruzadevoridi projects, recordings, and videos in MP4, MOV or M4V.";
}

std::optional<std::string> command_line_refusal(std::span<const char* const> argv) {
  if (argv.size() < 2 || argv[1] == nullptr || command_line_open_path(argv)) return std::nullopt;
  const fs::path path(argv[1]);
  std::error_code ec;
  if (path.empty() || !fs::exists(fs::symlink_status(path, ec))) return std::nullopt;
  return unopenable_file_text(path);
}

}  // namespace kr::app
