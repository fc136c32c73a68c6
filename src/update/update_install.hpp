#pragma once
// The hand-over to a verified update: a small process, started and not
// waited for, that waits until this program has ended, installs the package
// and starts the new version; this program then quits.
//
// The surfaces call it in the state `Ready` (the settings menu's "Restart to
// update to v…" item, the editor's "Restart for v…" button, after saving):
//
//   install_update_and_restart();
//   // next frame: take_quit_requested() is true, or the state is InstallFailed
//
// Only the one `apt-get install` of the verified package runs with
// administrator rights, asked for through pkexec; the program itself never
// runs elevated.

#include <functional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "update/release_manifest.hpp"
#include "update/update_state.hpp"
#include "platform/process.hpp"

namespace kr::update {

// Starts a hand-over process and lets it run on its own; the error is the
// system's description of why it could not start.
using HandOverLauncher = std::function<Result<void, std::string>(const platform::Command& command)>;

// The real launcher: starts `command` with the three standard streams
// inherited, neither waits for it nor ends it (a thread of its own reaps it);
// it outlives the program.
Result<void, std::string> launch_detached(const platform::Command& command);

// The hand-over command of `install` for the process `pid`: "/bin/sh" with
// "-c", the script, "kestrova-update" ($0), the process id ($1) and the
// package path ($2). The script, three lines without a final line feed, waits
// while the process lives, installs the package with
// `pkexec apt-get install -y`, then replaces itself with
// /opt/kestrova/kestrova. The paths travel as arguments, never inside the
// script text.
platform::Command hand_over_command(const PendingInstall& install, int pid);

// Hands over to the pending install, if any (none: nothing happens), once
// its package hashes again to its digest. When the hand-over starts, the
// quit flag is set and the state stays as it is; when it does not, or the
// package changed since it was verified ("the downloaded package no longer
// matches the release's SHA-256", or its path and the system's reason when
// it cannot be read), a warning "could not start the update: " + reason and
// `InstallFailed` with the version of `Ready` (empty in any other state),
// the download page setting and the reason. The pending install stays.
// Called on the GUI thread; returns at once.
void install_update_and_restart(const UpdateSettings& settings = {},
                                const HandOverLauncher& launch = launch_detached,
                                Updater& updater = *process_updater());

}  // namespace kr::update
