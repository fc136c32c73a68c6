#pragma once
// The global input hook: every key press and release, button press and
// release, pointer move and wheel turn of the whole desktop, whichever
// program has the focus, reported one by one to a callback.
//
// On Linux (X11) the hook is a RECORD extension context over all clients'
// device events, read on a connection of its own; the text of a key press
// comes from the keyboard's XKB map, with the modifiers and lock state the
// hook tracks itself (recorded events do not carry them reliably).
//
// A hook runs on the thread that calls `InputHookService::run` and ends when
// its `HookStop` is requested, so a recording that stops leaves no hook
// behind.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kr::platform {

enum class HookEventKind { KeyDown, KeyUp, ButtonDown, ButtonUp, Move, Wheel };

// "left", "right", and every other button (middle and extra ones).
enum class HookButton { Left, Right, Other };

// The modifier a key is, by the names the recording uses: Alt and AltGr are
// "option", the Super (Windows) keys "command".
enum class ModifierKey { NoModifier, Shift, Control, Option, Command };

struct HookEvent {
  HookEventKind kind = HookEventKind::Move;
  // Key events: the key's identity (the X key code), the same for its press,
  // its automatic repeats and its release.
  std::uint32_t key = 0;
  ModifierKey modifier = ModifierKey::NoModifier;
  // Key presses: the text the press produces with the modifiers and locks
  // held (UTF-8); empty when it produces none (arrows, function keys).
  std::string text;
  // Button events.
  HookButton button = HookButton::Left;
  // Moves: the pointer's position in pixels of the screen.
  double x = 0;
  double y = 0;
};

// Tells a running hook to end, from any thread, and wakes it. The flag stays
// set once requested.
class HookStop {
 public:
  HookStop();
  HookStop(const HookStop&) = delete;
  HookStop& operator=(const HookStop&) = delete;
  ~HookStop();

  void request() const;
  bool requested() const { return requested_.load(std::memory_order_acquire); }
  // A descriptor that becomes readable once a stop is requested (for poll).
  int wake_fd() const { return wake_fd_; }
  // Waits until a stop is requested or `timeout` passes; true when requested.
  bool wait_for(std::chrono::milliseconds timeout) const;

 private:
  mutable std::atomic<bool> requested_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  int wake_fd_ = -1;
};

using HookCallback = std::function<void(const HookEvent&)>;

class InputHookService {
 public:
  virtual ~InputHookService() = default;

  // Runs the hook on the calling thread: installs it, calls `ready` once with
  // whether that worked (returning at once when it did not), then calls
  // `callback` on this thread for every event of the desktop, in the order
  // they happened, until `stop` is requested. `callback` must not block.
  virtual void run(const HookCallback& callback, const std::function<void(bool installed)>& ready,
                   const HookStop& stop) const = 0;
};

// The desktop this program runs on ($DISPLAY, read at each run).
const InputHookService& system_input_hook();

// The X server `display_name` (":1"); an empty name means $DISPLAY.
std::unique_ptr<InputHookService> x11_input_hook_service(std::string display_name);

}  // namespace kr::platform
