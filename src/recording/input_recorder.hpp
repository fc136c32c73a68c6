#pragma once
// The input recorder: every key and mouse event of the desktop while a
// recording runs, written session by session into the three event files of
// the recording folder (event_files.hpp), each pointer event tagged with the
// id of the cursor image shown (cursor_recorder.hpp tells it which).
//
// Two threads do the work:
// - "kr-input-tap" runs the global input hook (platform/input_hook.hpp): it
//   reports once whether the hook was installed, then turns each reported
//   event into an input event (`on_hook_event`) and sends it to the writer;
//   it ends when the recorder stops (the stop flag is set and the hook is
//   woken).
// - "kr-input-writer" alone owns the event files; every change reaches it as
//   one message on one unbounded channel, so events, cursor changes and
//   session commands are handled in the order they were sent.
//
// Positions are pixels of the screen divided by the screen's scale (on X11
// one scale, from Xft.dpi, serves every monitor; it is read once at start).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "platform/cursors.hpp"
#include "platform/displays.hpp"
#include "platform/input_hook.hpp"
#include "platform/windows.hpp"
#include "recording/event_files.hpp"
#include "recording/recorder_log.hpp"
#include "recording/recording_config.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// The time `start_input_recorder` waits for the hook's report.
inline constexpr std::chrono::milliseconds kInputHookReadyTimeLimit{5000};

using InputReply = Result<void, RecordingError>;

// The messages of the input recorder's channel.
struct KeyEvent {
  InputEvent event;  // "keyDown" or "keyUp"
};
struct PointerEvent {
  InputEvent event;  // "mouseDown", "mouseUp", "mouseMoved" or "mouseDragged"
};
struct StartSession {
  core::ReplySender<InputReply> reply;
  std::filesystem::path folder;
  std::uint64_t session = 0;
};
struct EndSession {
  core::ReplySender<InputReply> reply;
};
struct Shutdown {};
using InputWriterCommand = std::variant<KeyEvent, PointerEvent, CursorChanged, StartSession, EndSession, Shutdown>;

// What the recorder asks of the system; tests pass fakes.
struct InputServices {
  const platform::InputHookService& hook;
  const platform::DisplayService& displays;  // the scale
  const platform::WindowService& windows;    // the text caret
  const platform::CursorService& cursors;    // the pointer position

  static InputServices system();
};

// What the hook callback keeps between events; touched on the hook thread
// only.
struct HookState {
  explicit HookState(core::Sender<InputWriterCommand> sender) : sender(std::move(sender)) {}

  std::optional<platform::Point> position;  // scaled
  std::optional<std::string> pressed_button;
  std::vector<std::uint32_t> pressed_keys;
  bool shift = false;
  bool control = false;
  bool option = false;
  bool command = false;
  bool capture_key_strokes = false;
  double scale = 1.0;
  // The recorder's stop flag: once requested, every event is dropped.
  std::shared_ptr<const platform::HookStop> stop;
  core::Sender<InputWriterCommand> sender;
};

// Turns one reported event into an input event and sends it (a failed send
// is ignored). Drops everything once the stop flag is set, the wheel, key
// events when key strokes are not captured (their modifiers and repeats are
// still followed), and button events before any position is known.
void on_hook_event(HookState& state, const platform::HookEvent& event);

// What the writer keeps; owned by the writer thread.
struct WriterState {
  std::optional<platform::Point> position;  // the last known pointer position, scaled
  std::string cursor_id = "arrow";
  std::optional<SessionFiles> files;
  std::optional<std::string> drag_button;
  RecorderLog log;
  double scale = 1.0;
  const platform::WindowService* windows = nullptr;  // the caret; none: no caret
  const platform::CursorService* cursors = nullptr;  // the pointer; none: unknown
};

// Handles one message (see the file comment); false after Shutdown, when
// the writer ends (its files closed, a failure logged as the warning "Could
// not close event files: <error>").
bool handle_input_message(WriterState& state, InputWriterCommand message);

// The body of "kr-input-writer": handles messages until Shutdown or until
// every sender is gone.
void input_writer_thread(WriterState state, core::Receiver<InputWriterCommand> receiver);

// The controller's handle of a running input recorder. Move-only; dropping
// a recorder that was not stopped stops it.
class InputRecorder {
 public:
  InputRecorder(InputRecorder&&) noexcept = default;
  InputRecorder& operator=(InputRecorder&&) = delete;
  ~InputRecorder();

  // A sender of the recorder's channel (for `cursor_change_sender`).
  const core::Sender<InputWriterCommand>& commands() const { return *commands_; }

 private:
  friend Result<InputRecorder, RecordingError> start_input_recorder(RecorderLog, bool, const InputServices&,
                                                                    std::chrono::milliseconds);
  friend void stop_input_recorder(InputRecorder& recorder);
  InputRecorder() = default;

  std::optional<core::Sender<InputWriterCommand>> commands_;
  std::shared_ptr<platform::HookStop> stop_;
  std::thread tap_;
  std::thread writer_;
};

// Starts the hook thread and waits at most `ready_time_limit` for its report;
// a hook that failed or did not answer in time is stopped and woken, its
// thread joined, and the result is PermissionDenied "inputMonitoring". Then
// starts the writer and logs the notice "Event tap created.
// captureKeyStrokes=<true|false>" (source "InputRecorder"). A thread that
// cannot start: Io at "thread".
Result<InputRecorder, RecordingError> start_input_recorder(
    RecorderLog log, bool capture_key_strokes, const InputServices& services = InputServices::system(),
    std::chrono::milliseconds ready_time_limit = kInputHookReadyTimeLimit);

// Opens session `session`'s event files in `folder` and waits for the
// writer's answer, which it returns; Capture "input writer stopped" when the
// writer has ended.
InputReply start_input_session(const InputRecorder& recorder, std::uint64_t session,
                               const std::filesystem::path& folder);

// Closes the open session's files and waits for the answer, likewise.
InputReply end_input_session(const InputRecorder& recorder);

// Sets the stop flag, wakes the hook, sends Shutdown, then joins the hook
// thread and the writer thread. Events sent before it are still written.
// Repeating it does nothing.
void stop_input_recorder(InputRecorder& recorder);

// The cursor recorder's notifier over `commands`.
CursorChangeNotifier cursor_change_sender(core::Sender<InputWriterCommand> commands);

}  // namespace kr::recording
