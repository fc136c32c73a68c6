#pragma once
// The update check: on a thread of its own, fetch the release manifest,
// compare its tag with the running version, and either announce a newer
// release (`Available`) or, when this installation updates itself, download
// and verify its package (`Downloading`, then `Ready` or `InstallFailed`).
// Everything it learns goes into the updater's state; after every change the
// user should see it asks the GUI to repaint. No channel, no cancel flag: the
// GUI reads `update_state_snapshot` each frame.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "update/release_manifest.hpp"
#include "update/update_state.hpp"

namespace kr::update {

// How a Debian installation is recognised: the running program, in its
// canonical form, is `program`, and dpkg names `package` as its owner.
struct DebInstallation {
  std::filesystem::path program = "/opt/kestrova/kestrova";
  std::string package = "kestrova";
  std::filesystem::path dpkg_query = "/usr/bin/dpkg-query";
};

// The install kind of the program at `program_path` (the running program's
// file): `DebPackage` when its canonical absolute form is the installation's
// program and `dpkg-query -S` on it names the installation's package among
// the owners (an architecture suffix such as ":amd64" is ignored). Any step
// that fails (the path does not resolve, dpkg-query cannot run, fails or
// names another package) gives no kind.
std::optional<InstallKind> find_install_kind(const std::filesystem::path& program_path,
                                             const DebInstallation& installation = {});

// The install kind of the running program (`platform::current_executable`).
std::optional<InstallKind> find_running_install_kind();

// Starts a check unless one runs or an update is downloading or ready (then
// nothing changes). The state becomes `Checking` at once; a detached thread
// runs `update_worker`. When no thread can be started the state becomes
// `CheckFailed` with the system's reason, so a later check can start.
// Called on the GUI thread; returns at once.
void spawn_update_check(RepaintRequest repaint, UpdateSettings settings = {},
                        std::shared_ptr<Updater> updater = process_updater());

// The body of the check thread: finds the running program's install kind,
// then runs `run_update_check`.
void update_worker(const RepaintRequest& repaint, const UpdateSettings& settings, Updater& updater);

// One check with a known install kind, on the calling thread (blocks on the
// network; the download stage, when it runs, for as long as the download
// takes). Ends with one repaint request. Outcomes:
// - the request fails (no connection, time-out, an error status), the body
//   cannot be read or parsed, or it names no `tag_name`: `CheckFailed` with
//   the reason, logged as a warning "update check failed: " + reason;
// - the tag or the running version is no version, or the tag is not newer:
//   `UpToDate`;
// - newer, with no kind or no usable asset for it: `Available`;
// - newer, with a kind and its asset: the download stage (update_download.hpp).
void run_update_check(const RepaintRequest& repaint, const UpdateSettings& settings,
                      std::optional<InstallKind> kind, Updater& updater = *process_updater());

}  // namespace kr::update
