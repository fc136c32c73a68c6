#pragma once
// The capture-target overlays' native windows on SDL2: one borderless,
// always-on-top extra window (studio/extra_window.hpp) over the display
// per open overlay, which takes the focus when it opens and shows the
// display's still picture beneath the overlay's marks.
//
// The overlays are shown from inside the main window's frame (the App's
// overlay step). A click on an overlay never reaches the main window's
// controls beneath it; Escape from any window, or the window manager's close
// of the overlay, cancels it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/overlays/capture_overlays.hpp"

namespace kr::studio {

class SdlOverlayWindows final : public app::OverlayWindows {
 public:
  SdlOverlayWindows();
  ~SdlOverlayWindows() override;
  SdlOverlayWindows(const SdlOverlayWindows&) = delete;
  SdlOverlayWindows& operator=(const SdlOverlayWindows&) = delete;

  app::OverlayAnswer show_area(app::AreaSelect& overlay) override;
  app::OverlayAnswer show_window(app::WindowSelect& overlay) override;
  void close(std::string_view title) override;

  // The X11 window of the open overlay titled `title`, or 0 (tests).
  std::uint64_t native_window(std::string_view title) const;

  // One open overlay window (defined with the implementation).
  struct Window;

 private:
  Window* window_for(std::string_view title, const app::OverlayDisplay& display);
  std::unique_ptr<Window> area_;
  std::unique_ptr<Window> window_;
};

}  // namespace kr::studio
