#pragma once
// The capture-target overlays' native windows on SDL2: one borderless,
// always-on-top window over the display per open overlay, drawn with the
// main window's OpenGL context and a Dear ImGui context of its own that
// shares the main window's font atlas (the toolkit has no multi-viewport
// support of its own here).
//
// The overlays are shown from inside the main window's frame (the App's
// overlay step): the main window's GL context and ImGui context are current
// then, and are current again when a call returns. The pointer and the keys
// are read from SDL's state (the main loop takes the events): the pointer
// anywhere over the overlay; button presses, releases and Escape through an
// SDL event filter, so a quick click between two frames is not missed. The
// filter keeps the overlays' own events out of the main window's loop (a
// click on an overlay must not reach the bar's controls beneath).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/capture_overlays.hpp"

union SDL_Event;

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
  // A button or key event the watch saw for an overlay.
  struct Event {
    enum class Kind : std::uint8_t { Press, Release, Escape };
    Kind kind = Kind::Press;
    std::uint32_t window_id = 0;
    int x = 0;  // pixels of the window
    int y = 0;
  };

 private:
  static int watch(void* self, ::SDL_Event* event);
  std::vector<Event> events_;
  int (*previous_filter_)(void*, ::SDL_Event*) = nullptr;
  void* previous_filter_data_ = nullptr;
  Window* window_for(std::string_view title, const app::OverlayDisplay& display, const std::optional<platform::Screenshot>& backdrop);
  std::unique_ptr<Window> area_;
  std::unique_ptr<Window> window_;
};

}  // namespace kr::studio
