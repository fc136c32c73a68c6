#include "update/update_install.hpp"

#include <unistd.h>

#include <thread>

#include "core/sha256.hpp"
#include "update/update_common.hpp"

namespace kr::update {
namespace {

// Waits while the program runs (polling every 0.2 s), installs the package
// with administrator rights, then becomes the installed program. $1 is the
// program's process id, $2 the package path.
constexpr std::string_view kDebHandOverScript =
    "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done\n"
    "pkexec apt-get install -y \"$2\"\n"
    "exec /opt/kestrova/kestrova";

// The package still is the one that was verified: it is hashed again right
// before the hand-over installs it with administrator rights.
Result<void, std::string> check_package_again(const PendingInstall& install) {
  auto digest = core::sha256_file_hex(install.package);
  if (!digest) return fail(install.package.string() + ": " + digest.error().message());
  if (install.sha256.empty() || *digest != install.sha256) {
    return fail(std::string("the downloaded package no longer matches the release's SHA-256"));
  }
  return {};
}

}  // namespace

Result<void, std::string> launch_detached(const platform::Command& command) {
  platform::Command inherited = command;
  inherited.stdin_mode = platform::Stdio::Inherit;
  inherited.stdout_mode = platform::Stdio::Inherit;
  inherited.stderr_mode = platform::Stdio::Inherit;
  inherited.outlives_program = true;  // it waits for this program to quit
  auto child = platform::Process::spawn(inherited);
  if (!child) return fail(child.error().message());
  // The hand-over outlives this program; until then a thread of its own
  // reaps it, so it is neither a zombie nor killed with the Process.
  try {
    std::thread([process = std::move(*child)]() mutable { (void)process.wait(); }).detach();
  } catch (const std::system_error&) {
    // No thread to reap it: the hand-over still runs and ends on its own
    // once the program has quit; it must not be killed with the Process.
    // Moving it into a value that is never destroyed keeps it running.
    new platform::Process(std::move(*child));
  }
  return {};
}

platform::Command hand_over_command(const PendingInstall& install, int pid) {
  platform::Command command("/bin/sh");
  switch (install.kind) {
    case InstallKind::DebPackage:
      command.arg("-c").arg(std::string(kDebHandOverScript)).arg("kestrova-update");
      command.arg(std::to_string(pid)).arg(install.package.string());
      break;
  }
  return command;
}

void install_update_and_restart(const UpdateSettings& settings, const HandOverLauncher& launch, Updater& updater) {
  const auto pending = updater.pending_install();
  if (!pending) return;
  auto started = check_package_again(*pending);
  if (started) started = launch(hand_over_command(*pending, static_cast<int>(::getpid())));
  if (started) {
    updater.request_quit();
    return;
  }
  update_log()->warn("could not start the update: {}", started.error());
  const UpdateState state = updater.state();
  const auto* ready = state.get_if<UpdateState::Ready>();
  updater.set_state(UpdateState::InstallFailed{ready ? ready->version : std::string(), settings.download_page,
                                               started.error()});
}

}  // namespace kr::update
