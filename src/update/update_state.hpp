#pragma once
// The updater's shared records: the one update state that every surface reads
// each frame, the verified download waiting to be installed, and the flag
// that asks the application to quit for the hand-over.
//
// The surfaces (start picker, settings menu, editor top bar) only read:
//
//   const UpdateState state = update_state_snapshot();
//   if (const auto* ready = state.get_if<UpdateState::Ready>()) ... "Restart for v" + ready->version
//
// and the application's frame update takes the quit flag:
//
//   if (take_quit_requested()) { quitting = true; close the main window; }
//
// Every function takes the `Updater` it works on last, the process's own by
// default; tests make their own so that they share nothing.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kr::update {

// What the updater knows, one value for the whole process. `version` is the
// release tag without its leading "v"/"V" characters; `page` is the release
// page (an https address) or the download page setting.
struct UpdateState {
  // No check has run since the program started.
  struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
  };
  // A check is running.
  struct Checking {
    friend bool operator==(const Checking&, const Checking&) = default;
  };
  // A newer release exists that this installation does not install itself.
  struct Available {
    std::string version;
    std::string page;
    friend bool operator==(const Available&, const Available&) = default;
  };
  // The newer release's package is being downloaded; `total` is 0 when its
  // size is not known.
  struct Downloading {
    std::string version;
    std::uint64_t downloaded = 0;
    std::uint64_t total = 0;
    friend bool operator==(const Downloading&, const Downloading&) = default;
  };
  // The package is downloaded and verified, and a `PendingInstall` is stored:
  // `install_update_and_restart` can hand over to it.
  struct Ready {
    std::string version;
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  // Downloading, verifying or starting the installation failed; `version` is
  // empty when the install step failed outside `Ready`.
  struct InstallFailed {
    std::string version;
    std::string page;
    std::string error;
    friend bool operator==(const InstallFailed&, const InstallFailed&) = default;
  };
  // The release is not newer than the running version (or either is no
  // version).
  struct UpToDate {
    friend bool operator==(const UpToDate&, const UpToDate&) = default;
  };
  // Fetching or reading the release manifest failed.
  struct CheckFailed {
    std::string error;
    friend bool operator==(const CheckFailed&, const CheckFailed&) = default;
  };

  using Value = std::variant<Idle, Checking, Available, Downloading, Ready, InstallFailed, UpToDate, CheckFailed>;
  Value value;

  UpdateState() = default;
  template <class V>
    requires std::is_constructible_v<Value, V&&> && (!std::is_same_v<std::decay_t<V>, UpdateState>)
  UpdateState(V&& v) : value(std::forward<V>(v)) {}  // NOLINT: implicit from a variant

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }
  // The variant's value when it is a `V`, else null. Not on a temporary
  // (`update_state_snapshot().get_if<...>()` would point into a destroyed
  // copy): keep the snapshot in a variable first.
  template <class V>
  const V* get_if() const& {
    return std::get_if<V>(&value);
  }
  template <class V>
  const V* get_if() const&& = delete;
  friend bool operator==(const UpdateState&, const UpdateState&) = default;
};

// How the running installation can update itself. Linux has one kind: the
// program was installed from the Debian package "kestrova" into
// /opt/kestrova, and a new package is installed with apt-get.
enum class InstallKind { DebPackage };

// A verified download waiting to be installed.
struct PendingInstall {
  InstallKind kind = InstallKind::DebPackage;
  // The downloaded package file (in the update work folder).
  std::filesystem::path package;
  // Its SHA-256 as the release published it (64 lower-case hexadecimal
  // digits), checked again right before the hand-over.
  std::string sha256;
  friend bool operator==(const PendingInstall&, const PendingInstall&) = default;
};

// Asks the GUI to draw again soon; called from the check thread after every
// change the user should see. May be empty (nothing to repaint).
using RepaintRequest = std::function<void()>;

// The records one process shares between the check thread and the GUI
// thread: the state and the pending install (each behind a mutex of its own,
// held only for a copy or a replacement) and the quit flag (atomic). Any
// thread may call any member.
class Updater {
 public:
  UpdateState state() const;
  void set_state(UpdateState state);
  // Sets `Checking` unless a check runs or an update is downloading or ready;
  // false (nothing changed) then. The test and the change are one step, so
  // two checks never run at once.
  bool begin_check();

  std::optional<PendingInstall> pending_install() const;
  // Replaces any earlier pending install.
  void store_pending_install(PendingInstall install);

  void request_quit();
  // Reads and clears the quit flag in one step.
  bool take_quit_requested();

 private:
  mutable std::mutex state_mutex_;
  UpdateState state_;
  mutable std::mutex pending_mutex_;
  std::optional<PendingInstall> pending_;
  std::atomic<bool> quit_requested_{false};
};

// The process's updater, made on first use (state `Idle`).
const std::shared_ptr<Updater>& process_updater();

// A copy of the current state, taken under its lock.
UpdateState update_state_snapshot(const Updater& updater = *process_updater());
// Replaces the current state under its lock.
void set_update_state(UpdateState state, Updater& updater = *process_updater());
// True once after `install_update_and_restart` started the hand-over: the
// application then quits so that the hand-over can install and restart.
bool take_quit_requested(Updater& updater = *process_updater());

}  // namespace kr::update
