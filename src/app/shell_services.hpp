#pragma once
// Small services the application shell offers the rest of the program: where
// new recordings go, opening with the desktop, moving projects to the Trash,
// desktop notifications, the open-project folder dialog and the video file
// dialog, the tests for audio files and for paths the shell can open, and the
// start-up decisions on the daily update check and the command line.
//
// The desktop services are reached through the platform's interfaces; each
// function takes the one it uses, the desktop's own by default, so that tests
// (and callers that hold others) pass their own.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/prefs.hpp"
#include "core/result.hpp"
#include "platform/dialogs.hpp"
#include "platform/notifications.hpp"
#include "platform/shell_open.hpp"
#include "platform/trash.hpp"

namespace kr::app {

// The extension of the other recorder's project packages ("kestrova" is
// project::kPackageExtension).
inline constexpr std::string_view kRuzadevoridiExtension = "ruzadevoridi";

// How often `trash_package` tries, and how long it waits before each further
// try (a folder that another program holds open may be free a moment later).
inline constexpr int kTrashAttempts = 30;
inline constexpr std::chrono::milliseconds kTrashRetryWait{100};

// The folder that receives new recordings: "Recordings" in the per-user data
// folder (created by nothing here), or, when there is no data folder, this
// process's private stand-in folder "kestrova-recordings-XXXXXX" in the
// temporary folder (platform::stand_in_folder, made at the first call).
std::filesystem::path recordings_dir();

// Opens a path or a web address with the desktop's program for it. Failures
// are logged and otherwise ignored.
void open_with_shell(std::string_view target, platform::ShellOpener& opener = platform::system_shell_opener());

// One attempt to move `path` (made absolute against the working folder;
// links are not followed) to the Trash. The error's text reads
// "cannot move to the Trash (<reason> for <path>)".
Result<void> move_to_recycle_bin(const std::filesystem::path& path, platform::Trash& trash = platform::system_trash());

// Up to `kTrashAttempts` attempts of `move_to_recycle_bin`, `kTrashRetryWait`
// apart. At the first success the package leaves the recent list (which is
// saved); after the last failure its error is returned and the recent list is
// left as it was. Blocks the calling thread for up to 2.9 s of waiting.
Result<void> trash_package(Prefs& prefs, const std::filesystem::path& path,
                           platform::Trash& trash = platform::system_trash());

// Shows a desktop notification; when there is no desktop to show it in, or it
// cannot be reached, nothing is shown (logged). It does not wait for the
// notification to appear.
void show_system_notification(std::string_view title, std::string_view body,
                              platform::Notifier& notifier = platform::system_notifier());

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

// The extension of a path's last component: the text after its last ".",
// absent when there is none or the component's only "." is its first
// character ("x." gives ""). A trailing separator is not a component.
std::optional<std::string> path_extension(const std::filesystem::path& path);

// True when the extension, in any ASCII letter case, is one of wav, mp3, m4a,
// aac, ogg, aif, caf, flac and aiff. The file need not exist.
bool is_audio_file(const std::filesystem::path& path);

// True when the shell can open `path` as a project: an existing video file
// (`recording::is_video_file`), a recording folder (`is_recording_folder`),
// or a name whose extension is "kestrova" or "ruzadevoridi" in any letter
// case (whether or not it exists).
bool is_openable_path(const std::filesystem::path& path);

// The daily update check, given the current time in whole seconds since 1970
// and whether KR_FAKE_VERSION is present: never with update checks off; else
// due unless the last check is less than 86,400 s ago (a last check in the
// future counts as just now), and always with a fake version.
bool update_check_due(const Prefs& prefs, std::uint64_t now_seconds, bool fake_version);

// The current time in whole seconds since 1970-01-01 00:00 UTC (0 before).
std::uint64_t unix_seconds_now();

// The start-up step of the check: when `update_check_due` holds now (with
// KR_FAKE_VERSION looked up in the environment), stores now as the last check,
// saves the preferences (`save_prefs_unasked`: an unreadable prefs.json is
// left as it is) and returns true, and the caller starts the check;
// otherwise changes nothing and returns false.
bool claim_daily_update_check(Prefs& prefs);

// What the command line asks to open: only the first argument after the
// program's name counts, and only when it names an existing folder (a link
// to one does not count), is a video file (`recording::is_video_file`), has
// the extension "kestrova" or "ruzadevoridi" exactly (which need not exist),
// or names nothing that exists (opening it then says that it does not).
std::optional<std::filesystem::path> command_line_open_path(std::span<const char* const> argv);

// What a file the program cannot open is told with (a WebM or MP3, a picture,
// a stray document): "Kestrova cannot open “<file name>”. It opens Kestrova
// and Ruzadevoridi projects, recordings, and videos in MP4, MOV or M4V."
std::string unopenable_file_text(const std::filesystem::path& path);

// The message for the command line's first argument when it names something
// that exists but `command_line_open_path` does not take
// (`unopenable_file_text`); none otherwise.
std::optional<std::string> command_line_refusal(std::span<const char* const> argv);

}  // namespace kr::app
