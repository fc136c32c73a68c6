#pragma once
// The main window on SDL2 with an OpenGL context and Dear ImGui: it opens
// the window as the compact bar, runs the event loop and drives the `App`
// through the `AppHost` interface, one frame at a time.
//
// The GUI works in points: the window's pixels divided by the pixels per
// point of its monitor (the desktop's display scale, 1 when it names none).
// The loop sleeps in `SDL_WaitEventTimeout` until input arrives or the
// earliest requested frame is due; other threads wake it through the
// repaint handle (a pushed SDL user event), which the host also sets as the
// process's GUI wake while it lives, so that every job's channel wakes it
// when the job reports (core/jobs.hpp).
//
// The first frames draw with each text style's own face alone (`FontOptions::
// own_faces_only`), which the window's start builds in a fraction of the
// time the full set takes; the full set, with the faces merged in for
// symbols and other scripts, is built on a thread meanwhile and taken in
// between two frames once it is ready (at the latest before the second
// frame of a counted run), in the same atlas, whose texture is filled again.
// Text of the Latin, Greek and Cyrillic letters looks the same before and
// after.
//
// On Mesa's software rasteriser under GLX, whose swap copies the back
// buffer to the window and leaves it as it was, each frame draws only where
// it differs from the frame before (`RedrawAreas`), and a frame that changed
// nothing is not shown (an exposed, shown or resized window is drawn whole
// again): a playing editor
// rasterises its preview, playhead and times, not the whole window. The
// program's loop there draws at most one frame per refresh of the display
// unless input comes, as a swap in step with the display would.
// `KR_REDRAW_WHOLE_WINDOW=1` draws every frame whole, for comparisons. On a
// GPU each frame is drawn whole and swapped.
//
// There too, the first frames (until one that the window keeps at its size
// and place) are drawn on the CPU and put into the window straight
// (`software_frame.hpp`), when they draw only with the fonts' texture: the
// rasteriser compiles the renderer's shaders on their first draw, a tenth
// of a second or more with a cold shader cache, which the window then no
// longer waits for; the frame after them compiles them and draws whole.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.hpp"
#include "platform/drag_paths.hpp"
#include "platform/screenshots.hpp"
#include "platform/termination.hpp"
#include "app/host/app_host.hpp"
#include "studio/host/fonts.hpp"
#include "app/host/raw_input.hpp"
#include "ui/imgui_context.hpp"
#include "studio/host/grab_cursor.hpp"
#include "studio/host/input_frame.hpp"
#include "studio/host/redraw_areas.hpp"
#include "ui/widget_host.hpp"

struct SDL_Window;
union SDL_Event;

namespace kr::app {
struct App;
}  // namespace kr::app

namespace kr::studio {

// The main window as it first opens.
struct MainWindowOptions {
  std::string title = "Kestrova";
  // The X11 window class (WM_CLASS) and application id.
  std::string app_id = "kestrova";
  app::PointSize inner_size{1200, 82};
  bool resizable = false;
  bool decorations = false;
  app::WindowLevel level = app::WindowLevel::AlwaysOnTop;
  // RGBA pixels of the window icon; none for no icon.
  const platform::Screenshot* icon = nullptr;
  FontOptions fonts;
  // Take the full set of fonts before the first frame (comparisons of the
  // first frame's look).
  bool all_fonts_before_first_frame = false;
};

// The host also serves the widgets (ui/widget_host.hpp): it registers its
// fonts, their repaint and wake hooks and a texture store while it lives,
// and so also shows the pictures of `ui::image_texture`.

// The key press of an SDL key-down for a key code and its modifiers (SDL's
// `SDL_Keycode` and `SDL_Keymod` values), by the character the key types;
// none for a key the program names no `app::Key` for (a modifier alone).
std::optional<app::KeyPress> key_press_for(std::int32_t keycode, std::uint16_t modifiers, bool repeat);

// The pixels per point for a display scale: the scale when it is positive and
// finite, else 1.
float pixels_per_point_for(double display_scale);

class WindowHost final : public app::AppHost {
 public:
  // Starts SDL's video, opens the main window with an OpenGL 3.3 core
  // context (OpenGL ES 3 where only that exists), and readies Dear ImGui with
  // the fonts. Errors: no video driver, no window or no OpenGL context.
  static Result<std::unique_ptr<WindowHost>> open(const MainWindowOptions& options);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Runs frames until the main window closes (the App's `on_exit` then runs)
  // or, when `frame_limit` is set, until that many frames were drawn (one
  // after the other, without waiting for input).
  void run(app::App& app, std::optional<std::uint64_t> frame_limit = std::nullopt);

  // Waits for input or a requested frame, then draws one frame of `app`.
  // False once the window has closed.
  bool run_one_frame(app::App& app);

  // The native window that the compact bar's shape is cut on: the X11 window
  // when SDL runs on X11, else nothing.
  std::optional<app::NativeWindow> native_window() const;
  float pixels_per_point() const { return pixels_per_point_; }
  const InstalledFonts& fonts() const { return fonts_; }
  // Whether the full set of fonts is in (see above).
  bool all_fonts_installed() const { return full_fonts_ == nullptr; }
  std::uint64_t frames_drawn() const { return frames_drawn_; }
  // How many of them were drawn on the CPU (see `software_frames_`).
  std::uint64_t frames_drawn_in_software() const { return frames_in_software_; }

  // Uploads RGBA pixels as the texture `name` (replacing an earlier one of
  // that name) and returns it for Dear ImGui's image calls.
  ImTextureID load_texture(std::string_view name, const platform::Screenshot& image);
  // The texture last loaded under `name`, or null.
  ImTextureID texture(std::string_view name) const;

  // The last frame's pixels (RGBA, rows from the top), read back from the
  // window's framebuffer after it was drawn and before it was shown.
  std::optional<platform::Screenshot> last_frame_pixels() const { return last_frame_; }
  // Keep a copy of every frame for `last_frame_pixels` (tests); every frame
  // is then shown.
  void keep_frame_pixels(bool keep) { keep_frame_pixels_ = keep; }
  // Draw every frame whole instead of where it changed.
  void redraw_whole_window(bool whole) { whole_window_always_ = whole; }
  // Whether frames are drawn where they changed (see above).
  bool draws_changed_parts() const { return shows_parts_; }

  // Observers called around each frame's `App::update` (benchmarks).
  std::function<void()> before_update;
  std::function<void()> after_update;

  // AppHost
  void send(app::WindowCommand command) override;
  void close_window() override;
  void cancel_close() override;
  void request_repaint() override;
  void request_repaint_after(std::chrono::milliseconds delay) override;
  std::function<void()> repaint_handle() override;
  double time_seconds() const override;
  std::string clipboard_text() override;
  void set_clipboard_text(std::string_view text) override;

  // Whether a press moves the window, as the last drawn frame found it:
  // true where that frame's pointer was over no control. It holds only at
  // the place that frame saw the pointer (window pixels): a press that comes
  // elsewhere, before a frame has seen the pointer arrive (a busy program,
  // a quick hand), goes to the controls, so that it never becomes a move of
  // the window instead of a click.
  struct DragPlace {
    std::atomic<bool> draggable{false};
    std::atomic<int> x{-1}, y{-1};
  };

 private:
  WindowHost() = default;
  class WidgetTextures;
  class FontsBuild;
  // Takes in the full set of fonts when it is ready (with `wait`, once it
  // is); between frames.
  void take_full_fonts(bool wait);
  void wait_for_frame();
  // The next event for this frame, false when there is none. An event the
  // frame must not take (`InputFrame`) is held back for the next frame with
  // every event after it.
  bool next_event(SDL_Event& event);
  // Makes the press that `event` is (or announces, as the window system's
  // event) land where the hand made it, when SDL would not: SDL dates a
  // press at its last motion, and no motion came since another window
  // closed over ours, so a press at another place first becomes a motion
  // there (the press waits for the next frame: the toolkit sees what lies
  // under the pointer first); and SDL hands out no press of a button whose
  // release went to a window that closed before it came, so the toolkit
  // gets that release, then the press. True when `event` was replaced.
  bool catch_up_before_press(SDL_Event& event);
  // Sets the toolkit's buttons and modifiers as of the events handed over.
  void hand_over_buttons_and_modifiers(ImGuiIO& io);
  void handle_event(const SDL_Event& event);
  void apply_command(const app::WindowCommand& command);
  // Moves the window so that its client area's top-left corner is at (x, y)
  // on the screen (pixels).
  void place_client_area(int x, int y);
  void draw_frame(app::App& app);
  // Draws the frame on the CPU and puts it into the window, when the frame
  // draws only with the fonts' texture (see software_frame.hpp).
  bool show_frame_in_software(const ImDrawData& frame, const std::array<float, 4>& clear, int width, int height);
  // The areas of the window's back buffer (`width` x `height` pixels) to
  // draw `frame` in: where it changed, or all of it.
  std::vector<PixelArea> changed_areas(const ImDrawData& frame, const std::array<float, 4>& clear, int width,
                                       int height);
  void draw_areas(ImDrawData& frame, const std::vector<PixelArea>& areas, const std::array<float, 4>& clear,
                  int width, int height);
  // Shows what was drawn (and keeps its pixels when asked).
  void show_frame(const std::vector<PixelArea>& areas, int width, int height);
  std::optional<app::PointSize> monitor_size() const;
  app::PointSize inner_size_points() const;

  SDL_Window* window_ = nullptr;
  void* gl_context_ = nullptr;
  // The grab cursor frames ask for; freed first, while SDL is up.
  std::optional<GrabCursor> grab_cursor_;
  std::unique_ptr<ui::ImGuiContextOwner> imgui_;
  InstalledFonts fonts_;
  // The full set being built; none once it is in.
  std::unique_ptr<FontsBuild> full_fonts_;
  bool counted_run_ = false;
  bool all_fonts_first_ = false;
  float pixels_per_point_ = 1.0f;
  std::uint32_t wake_event_ = 0;
  struct Wake;
  std::shared_ptr<Wake> wake_;
  // SIGTERM and SIGINT, taken over while the window lives (none when the
  // watch could not start: the signals then end the process at once). A
  // frame loop that does not answer a request in time is ended by the
  // watch's watchdog (kEndLimits in window_host.cpp).
  std::unique_ptr<platform::TerminationWatch> termination_;

  // This frame's input, gathered from the events since the last frame.
  bool close_requested_ = false;
  std::vector<std::filesystem::path> dropped_files_;
  std::vector<app::KeyPress> key_presses_;
  // The paths of files dragged over the window, on X11 (none elsewhere, or
  // when the reader could not start: then drops still work, unannounced).
  // SDL reports only drops: the host turns on its window-system events and
  // hands each X11 ClientMessage's type to the reader, and sets the frame's
  // `hovered_files` from it every frame.
  std::unique_ptr<platform::DragPathReader> drag_paths_;
  app::RawInput raw_input_;
  app::RawInputMemory raw_memory_;

  // What the App asked during the frame.
  std::vector<app::WindowCommand> commands_;
  bool close_window_ = false;
  // The decorations changed since the window was last placed.
  bool decorations_changed_ = false;
  bool close_cancelled_ = false;
  bool closed_ = false;
  std::optional<std::chrono::steady_clock::time_point> next_frame_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  double frame_time_ = 0;
  std::uint64_t frames_drawn_ = 0;
  int settle_frames_ = 0;
  // What this frame hands the toolkit (`InputFrame`), the event held for
  // the next frame, and the buttons (SDL's mask) and modifiers as of the
  // last event handed over.
  InputFrame input_frame_;
  std::unique_ptr<SDL_Event> held_event_;
  // Set once this frame's share of events has ended early: the held event
  // waits for the next frame.
  bool frame_share_ended_ = false;
  // Where the window system put the press that SDL hands out next (window
  // pixels), from its window-system event.
  std::optional<std::array<int, 2>> press_place_;
  // The window's X11 id; 0 off X11.
  std::uint64_t x11_window_ = 0;
  std::uint32_t buttons_down_ = 0;
  std::uint16_t key_mods_ = 0;

  // The window's mode as last commanded (the hit test reads it).
  bool decorated_ = false;
  DragPlace drag_place_;
  // Where the last pointer motion handled put the pointer (window pixels).
  std::optional<std::array<int, 2>> pointer_px_;

  struct Texture {
    unsigned id = 0;
  };
  std::unordered_map<std::string, Texture> textures_;
  std::unique_ptr<WidgetTextures> widget_textures_;
  // Whether frames draw and show only what changed; what the next frame
  // compares with; textures uploaded or refilled since the last frame.
  bool shows_parts_ = false;
  // Under the software rasteriser the first frames, until one that the
  // window keeps showing at its size and place, are drawn on the CPU and put
  // into the window as they are: the renderer's shaders, which the
  // rasteriser compiles on their first draw (a tenth of a second or more
  // with a cold shader cache), are compiled by the frame after them.
  bool software_frames_ = false;
  std::uint64_t frames_in_software_ = 0;
  RedrawAreas redraw_areas_;
  std::vector<RefilledTexture> changed_textures_;
  std::array<float, 4> last_clear_{};
  std::array<int, 2> last_pixels_{};
  std::uint64_t last_window_switches_ = 0;
  // Whether frames without input wait for the display's refresh, and when
  // the last frame began.
  bool paced_ = false;
  std::chrono::microseconds refresh_{16667};
  std::optional<std::chrono::steady_clock::time_point> last_frame_start_;
  bool whole_window_always_ = false;
  bool keep_frame_pixels_ = false;
  std::optional<platform::Screenshot> last_frame_;
};

}  // namespace kr::studio
