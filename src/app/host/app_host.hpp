#pragma once
// What the application needs of the window toolkit that hosts it, and what
// the host tells it about each frame. The application object (`App`,
// app/shell/app.hpp) knows nothing of the toolkit: the window host (SDL2 and
// Dear ImGui) implements `AppHost`, and tests implement it with a scripted
// fake (app/testing/fake_app_host.hpp).
//
// The host drives the application like this, once per frame on the GUI
// thread:
//
//   FrameInput input = ...;      // close request, dropped files, sizes
//   app.update(input, host);     // draws one screen, sends window commands
//   if (host closed the window) app.on_exit();   // save_on_exit
//
// Commands are requests: the host carries them out after the frame (or at
// once, as it likes), in the order they were sent.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kr::app {

// A size or a position in points (the toolkit's logical pixels).
struct PointSize {
  float width = 0;
  float height = 0;
  friend bool operator==(const PointSize&, const PointSize&) = default;
};
struct PointPos {
  float x = 0;
  float y = 0;
  friend bool operator==(const PointPos&, const PointPos&) = default;
};

// A rectangle in points, in the main window's coordinates.
struct PointRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  friend bool operator==(const PointRect&, const PointRect&) = default;
};

// The level of the main window among the desktop's windows.
enum class WindowLevel : std::uint8_t { Normal, AlwaysOnTop };

// The commands the application sends the main window.
namespace window_command {
struct InnerSize {
  PointSize size;
  friend bool operator==(const InnerSize&, const InnerSize&) = default;
};
struct OuterPosition {
  PointPos position;
  friend bool operator==(const OuterPosition&, const OuterPosition&) = default;
};
struct Decorations {
  bool on = true;
  friend bool operator==(const Decorations&, const Decorations&) = default;
};
struct Resizable {
  bool on = true;
  friend bool operator==(const Resizable&, const Resizable&) = default;
};
struct Level {
  WindowLevel level = WindowLevel::Normal;
  friend bool operator==(const Level&, const Level&) = default;
};
struct Title {
  std::string text;
  friend bool operator==(const Title&, const Title&) = default;
};
// Bring the window to the front and give it the keyboard focus.
struct Focus {
  friend bool operator==(const Focus&, const Focus&) = default;
};
// Move the window with the pointer, from a press on its background, until
// the button is released.
struct StartDrag {
  friend bool operator==(const StartDrag&, const StartDrag&) = default;
};
}  // namespace window_command

using WindowCommand =
    std::variant<window_command::InnerSize, window_command::OuterPosition, window_command::Decorations,
                 window_command::Resizable, window_command::Level, window_command::Title, window_command::Focus,
                 window_command::StartDrag>;

// A readable form of a command, for logs and test expectations:
// "inner size 1200x82", "outer position 360x902", "decorations on",
// "resizable off", "level always on top", "title \"\"", "focus", "start drag".
std::string window_command_text(const WindowCommand& command);

// The native window under the toolkit's window, as far as the application
// needs it: the X11 window when the X server can shape windows (the compact
// bar is then cut to what is drawn), else nothing.
struct NativeWindow {
  std::uint64_t x11_window = 0;
  friend bool operator==(const NativeWindow&, const NativeWindow&) = default;
};

// The keys the program's shortcuts name, by what they type on the user's
// keyboard layout (Z is the key that types "z"). Keys it names none for are
// not reported.
enum class Key : std::uint8_t {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Space, Return, Escape, Backspace, Delete, Left, Right, Up, Down, Home, End,
  Equals, Minus, Backslash, LeftBracket, RightBracket,
};

// One key press: the key, the modifiers held with it (`ctrl` is the command
// key) and whether it is the keyboard's auto-repeat of a key held down.
struct KeyPress {
  Key key = Key::Space;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool repeat = false;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// What the host tells the application about one frame. Everything here is
// a fact of this frame only; the application keeps nothing of it.
struct FrameInput {
  // The window system asked to close the main window (the close button, the
  // window manager's close) since the last frame.
  bool close_requested = false;
  // The program was asked to end (SIGTERM or SIGINT) since the last frame:
  // it saves and ends from whatever screen shows.
  bool end_requested = false;
  // Files dropped on the main window since the last frame, in drop order.
  std::vector<std::filesystem::path> dropped_files;
  // Files being dragged over the main window right now.
  std::vector<std::filesystem::path> hovered_files;
  // The size of the monitor the main window is on; none when unknown.
  std::optional<PointSize> monitor_size;
  // The main window's drawing area.
  PointSize screen_size;
  // The keys pressed since the last frame, in the order they went down.
  std::vector<KeyPress> key_presses;
};

// The toolkit's services to the application during a frame. Only the GUI
// thread calls these, except `repaint_handle`'s result.
class AppHost {
 public:
  virtual ~AppHost() = default;

  // Queues a command for the main window.
  virtual void send(WindowCommand command) = 0;

  // Lets the main window close after this frame: the window goes, the host
  // calls `App::on_exit` and the run ends.
  virtual void close_window() = 0;
  // Refuses this frame's close request (`FrameInput::close_requested`): the
  // window stays.
  virtual void cancel_close() = 0;

  // Asks for another frame at once, or within `delay`, even without input.
  // A shorter request wins over a longer one.
  virtual void request_repaint() = 0;
  virtual void request_repaint_after(std::chrono::milliseconds delay) = 0;
  // A handle that any thread may call, at any time while the host lives, to
  // ask for a frame (background jobs hold it; see core/repaint.hpp).
  virtual std::function<void()> repaint_handle() = 0;

  // The toolkit's input time of this frame, in seconds since the host
  // started; it never goes back.
  virtual double time_seconds() const = 0;

  // The desktop clipboard's text (empty when it holds none) and replacing it.
  virtual std::string clipboard_text() = 0;
  virtual void set_clipboard_text(std::string_view text) = 0;
};

}  // namespace kr::app
