#pragma once
// The program's run after start-up: the main window, the application object
// and the event loop until the window closes.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/screenshots.hpp"
#include "app/shell/app.hpp"
#include "studio/host/window_host.hpp"

namespace kr::studio {

struct RunOptions {
  // The window icon (RGBA); none for no icon.
  const platform::Screenshot* icon = nullptr;
  FontOptions fonts;
  // See MainWindowOptions.
  bool all_fonts_before_first_frame = false;
  // Stop after this many frames (tests, benchmarks); none: until the window
  // closes.
  std::optional<std::uint64_t> frame_limit;
  // Called with what `create_app` is given, before it runs (tests replace
  // services there).
  std::function<void(app::AppStart&)> configure;
  // Called with the App and the host once both exist, before the first frame
  // (tests and benchmarks fill hooks and look at the host), and after the
  // last frame, before the window goes.
  std::function<void(app::App&, WindowHost&)> prepare;
  std::function<void(app::App&, WindowHost&)> finished;
};

// The main window options of the program: titled "Kestrova", class
// "kestrova", the compact bar of 1200 x 82 points, not resizable, without
// decorations, always on top.
MainWindowOptions main_window_options(const RunOptions& options);

// Opens the main window, makes the App (fonts and theme first, then
// `create_app` with the command line) and runs frames until the window
// closes. Returns the process's exit status: 0, or 1 when the window could
// not be opened (the reason is logged as an error and printed).
int run_kestrova(std::span<const char* const> argv, const RunOptions& options);

}  // namespace kr::studio
