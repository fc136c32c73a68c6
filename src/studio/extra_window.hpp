#pragma once
// A further native window beside the main one on SDL2: the capture-target
// overlays and the camera bubble. Debian's Dear ImGui has no multi-viewport
// support, so each extra window is an SDL window drawn with the main
// window's OpenGL context and a Dear ImGui context of its own that shares the
// main window's font atlas.
//
// An extra window opens and draws from inside the main window's frame: the
// main window's GL context and toolkit context are current then, and are
// current again when a call returns (`ExtraFrame` puts them back). The
// window is placed and sized in desktop points at its pixels per point,
// borderless, kept out of the task list, optionally always on top, focused
// when shown or not, moved by a press anywhere on it (SDL's hit test hands
// the move to the window manager) and cut to a shape of rounded rectangles.
//
// Input: the pointer is read from SDL's global state each frame; presses,
// releases, Escape and the window manager's close come through one SDL event
// filter shared by all extra windows, so a quick click between two frames is
// not missed. The filter keeps the extra windows' own events out of the main
// window's loop (a click on an overlay must not reach the bar's controls
// beneath it); Escape pressed in an extra window is its own, and Escape
// pressed anywhere is handed to the extra windows that ask for it.

#include <imgui.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/frame/window_shape.hpp"
#include "platform/window_shape.hpp"
#include "ui/imgui_context.hpp"

struct SDL_Window;
union SDL_Event;

namespace kr::studio {

struct ExtraWindowOptions {
  std::string title;
  // Desktop points: the top-left corner and the inner size.
  app::PointRect rect;
  float pixels_per_point = 1;
  bool always_on_top = true;
  // Whether the window takes the keyboard focus when it opens.
  bool focus_when_shown = true;
  // A press anywhere on the window moves it with the pointer.
  bool draggable = false;
  // The window manager's close counts as Escape (else it is reported as
  // `close_requested`: the window stays while its owner shows it).
  bool close_is_escape = true;
  // With the window manager's title bar and borders, listed in the task list.
  bool decorated = false;
  // Escape pressed in any window counts, not only in this one (for a window
  // that ends on Escape whichever window has the keyboard).
  bool escape_from_any_window = true;
};

// What the user did to an extra window since its last frame.
struct ExtraWindowInput {
  ImVec2 pointer{-1, -1};      // window points, also outside the window
  ImVec2 press_point{-1, -1};  // where this frame's press was
  bool pointer_inside = false;
  bool button_down = false;
  bool pressed = false;   // the first press of the frame
  bool released = false;  // the first release after a press
  bool escape = false;    // Escape (`escape_from_any_window`: in any window), or
                          // the window manager's close (`close_is_escape`)
  bool close_requested = false;  // the window manager's close otherwise
};

class ExtraWindow {
 public:
  // Opens the window from inside the main window's frame. None (logged)
  // outside such a frame or when SDL or the renderer fails.
  static std::unique_ptr<ExtraWindow> open(const ExtraWindowOptions& options);
  ~ExtraWindow();
  ExtraWindow(const ExtraWindow&) = delete;
  ExtraWindow& operator=(const ExtraWindow&) = delete;

  // The X11 window, or 0 (tests).
  std::uint64_t native_window() const;
  std::uint32_t sdl_id() const { return id_; }
  float pixels_per_point() const { return options_.pixels_per_point; }
  // The window's top-left corner now (desktop points): where the user moved
  // it, else where it opened.
  app::PointPos position() const;

  // Cuts the window to the union of `rects` (window points); the first call
  // opens the X server's shape (without one the window stays whole). Only a
  // change is sent.
  void set_shape(std::span<const app::RoundedRect> rects);

  // One button or key event the shared filter saw for this window.
  struct Event {
    enum class Kind : std::uint8_t { Press, Release, Escape, Close };
    Kind kind = Kind::Press;
    int x = 0;  // window pixels
    int y = 0;
  };

 private:
  friend class ExtraFrame;
  ExtraWindow() = default;
  static int watch(void* data, ::SDL_Event* event);

  ExtraWindowOptions options_;
  SDL_Window* sdl_ = nullptr;
  std::uint32_t id_ = 0;
  std::unique_ptr<ui::ImGuiContextOwner> imgui_;
  ImFontAtlas* fonts_ = nullptr;
  ImTextureID main_fonts_texture_ = nullptr;
  bool renderer_ready_ = false;
  std::uint64_t last_ticks_ = 0;
  bool button_down_ = false;
  std::vector<Event> events_;
  std::unique_ptr<platform::WindowShape> shape_;
  bool shape_failed_ = false;
  std::vector<platform::ShapeRect> shape_sent_;
  // For the hit test, which SDL calls with a pointer to it.
  bool draggable_ = false;
};

// One frame of an extra window: its window and contexts are current from
// the constructor on, the main window's again after `end` or the
// destructor (which also ends a frame that was not ended, without showing it).
class ExtraFrame {
 public:
  explicit ExtraFrame(ExtraWindow& window);
  ~ExtraFrame();
  ExtraFrame(const ExtraFrame&) = delete;
  ExtraFrame& operator=(const ExtraFrame&) = delete;

  const ExtraWindowInput& input() const { return input_; }
  ImVec2 size() const;  // the window's size in points
  // Draws the frame with `clear` beneath (RGBA 0..1) and shows it.
  void end(const std::array<float, 4>& clear = {0, 0, 0, 1});

 private:
  ExtraWindow& w_;
  ImGuiContext* outer_imgui_;
  SDL_Window* outer_window_;
  void* gl_;
  ExtraWindowInput input_;
  bool ended_ = false;
};

}  // namespace kr::studio
