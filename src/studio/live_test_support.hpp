#pragma once
// What the studio's live tests share: xdotool run on the test's X server,
// the standard palettes, frames of a gallery window drawn with the desktop's
// input until something happens, and the window an editor's canvas is drawn
// in.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/testing/scoped_env.hpp"
#include "core/testing/watched.hpp"
#include "platform/screenshots.hpp"
#include "platform/testing/xdotool.hpp"
#include "app/editor/editor_state.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio::testing {

using test::xdotool;
// The process theme on the standard dark or light palette, as the widget
// gallery draws its pages.
using ui::gallery::use_palette;

// Draws `body` in `window` with the desktop's pointer and keys until `done`,
// for at most the overall wait of a live test; whether it happened.
inline bool desktop_frames_until(ui::gallery::GalleryWindow& window, const std::function<void()>& body,
                                 const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + test::kEventWaitLimit;
  while (!done() && std::chrono::steady_clock::now() < deadline) window.draw_with_desktop_input(body);
  return done();
}

// A gallery window on the test's X server (`display`) for an editor whose
// canvas draws in it, the desktop's screenshots and the "screenshots" folder
// under the working folder. The canvas's picture texture goes before the
// window (and the GL context) that holds it.
class CanvasLiveWindow {
 public:
  CanvasLiveWindow(const std::string& display, app::EditorState& editor)
      : display_("DISPLAY", display),
        editor_(editor),
        opened_(ui::gallery::GalleryWindow::open("x11")),
        screen_(platform::x11_screenshot_service(display)) {
    std::filesystem::create_directories(std::filesystem::current_path() / "screenshots");
  }
  ~CanvasLiveWindow() { editor_.canvas.texture.reset(); }
  CanvasLiveWindow(const CanvasLiveWindow&) = delete;
  CanvasLiveWindow& operator=(const CanvasLiveWindow&) = delete;

  // Whether the window opened; else why not.
  bool ok() const { return opened_.has_value(); }
  std::string error() const { return ok() ? std::string() : opened_.error().text(); }
  std::unique_ptr<ui::gallery::GalleryWindow>& window() { return *opened_; }
  const platform::ScreenshotService& screen() const { return *screen_; }

 private:
  test::ScopedEnv display_;
  app::EditorState& editor_;
  decltype(ui::gallery::GalleryWindow::open("")) opened_;
  std::unique_ptr<platform::ScreenshotService> screen_;
};

}  // namespace kr::studio::testing
