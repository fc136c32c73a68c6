#include "studio/extra_window.hpp"

#include <SDL.h>
#include <epoxy/gl.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>

#include "core/log.hpp"
#include "studio/sdl_native.hpp"

namespace kr::studio {

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::extra_windows"); }

std::string glsl_version() {
  int profile = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  return profile == SDL_GL_CONTEXT_PROFILE_ES ? "#version 300 es" : "#version 150";
}

SDL_HitTestResult hit_test(SDL_Window*, const SDL_Point*, void* data) {
  return *static_cast<const bool*>(data) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

// The extra windows open now and the event filter that was there before the
// first of them (all on the GUI thread).
struct OpenWindows {
  std::vector<ExtraWindow*> windows;
  int (*previous_filter)(void*, SDL_Event*) = nullptr;
  void* previous_filter_data = nullptr;
};

OpenWindows& open_windows() {
  static OpenWindows open;
  return open;
}

}  // namespace

std::unique_ptr<ExtraWindow> ExtraWindow::open(const ExtraWindowOptions& options) {
  SDL_Window* gl_window = SDL_GL_GetCurrentWindow();
  SDL_GLContext gl = SDL_GL_GetCurrentContext();
  if (gl_window == nullptr || gl == nullptr || ImGui::GetCurrentContext() == nullptr) {
    log()->error("the window \"{}\" needs the main window's frame to be drawn", options.title);
    return nullptr;
  }
  const float scale = options.pixels_per_point > 0 ? options.pixels_per_point : 1;
  const auto px = [&](float v) { return static_cast<int>(std::lround(v * scale)); };
  std::unique_ptr<ExtraWindow> w(new ExtraWindow());
  w->options_ = options;
  w->options_.pixels_per_point = scale;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (!options.decorated) flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
  if (options.always_on_top) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  w->sdl_ = SDL_CreateWindow(options.title.c_str(), px(options.rect.x), px(options.rect.y),
                             std::max(1, px(options.rect.width)), std::max(1, px(options.rect.height)), flags);
  if (w->sdl_ == nullptr) {
    log()->error("the window \"{}\" could not be opened: {}", options.title, SDL_GetError());
    return nullptr;
  }
  w->id_ = SDL_GetWindowID(w->sdl_);
  w->draggable_ = options.draggable;
  if (options.draggable) SDL_SetWindowHitTest(w->sdl_, hit_test, &w->draggable_);
  if (!options.focus_when_shown) sdl_x11_no_focus_when_mapped(w->sdl_);
  SDL_ShowWindow(w->sdl_);
  if (options.focus_when_shown) SDL_RaiseWindow(w->sdl_);

  ImGuiContext* outer = ImGui::GetCurrentContext();
  w->fonts_ = ImGui::GetIO().Fonts;
  w->main_fonts_texture_ = w->fonts_->TexID;
  w->imgui_ = std::make_unique<ui::ImGuiContextOwner>(w->fonts_);
  SDL_GL_MakeCurrent(w->sdl_, gl);
  w->renderer_ready_ = ImGui_ImplOpenGL3_Init(glsl_version().c_str());
  SDL_GL_MakeCurrent(gl_window, gl);
  ImGui::SetCurrentContext(outer);
  if (!w->renderer_ready_) {
    log()->error("the window \"{}\" cannot be drawn", options.title);
    return nullptr;
  }
  OpenWindows& open = open_windows();
  if (open.windows.empty()) {
    SDL_GetEventFilter(&open.previous_filter, &open.previous_filter_data);
    SDL_SetEventFilter(&ExtraWindow::watch, nullptr);
  }
  open.windows.push_back(w.get());
  return w;
}

ExtraWindow::~ExtraWindow() {
  OpenWindows& open = open_windows();
  if (std::erase(open.windows, this) > 0 && open.windows.empty())
    SDL_SetEventFilter(open.previous_filter, open.previous_filter_data);
  shape_.reset();
  if (imgui_) {
    ImGuiContext* outer = ImGui::GetCurrentContext();
    imgui_->make_current();
    if (renderer_ready_) ImGui_ImplOpenGL3_Shutdown();
    // The renderer dropped the font texture it made and with it the shared
    // atlas's texture: give the main window's back.
    if (fonts_) fonts_->SetTexID(main_fonts_texture_);
    imgui_.reset();
    ImGui::SetCurrentContext(outer);
  }
  if (sdl_) SDL_DestroyWindow(sdl_);
}

int ExtraWindow::watch(void*, SDL_Event* event) {
  OpenWindows& open = open_windows();
  const auto pass_on = [&] { return open.previous_filter ? open.previous_filter(open.previous_filter_data, event) : 1; };
  std::uint32_t window_id = 0;
  // Only input and window events matter here; they are made on the GUI
  // thread (other threads push the host's wake-up events).
  switch (event->type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: window_id = event->button.windowID; break;
    case SDL_MOUSEMOTION: window_id = event->motion.windowID; break;
    case SDL_MOUSEWHEEL: window_id = event->wheel.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: window_id = event->key.windowID; break;
    case SDL_TEXTINPUT: window_id = event->text.windowID; break;
    case SDL_WINDOWEVENT: window_id = event->window.windowID; break;
    default: return pass_on();
  }
  const auto ours = std::ranges::find(open.windows, window_id, &ExtraWindow::id_);
  ExtraWindow* const target = ours == open.windows.end() ? nullptr : *ours;
  if ((event->type == SDL_MOUSEBUTTONDOWN || event->type == SDL_MOUSEBUTTONUP) && target &&
      event->button.button == SDL_BUTTON_LEFT) {
    target->events_.push_back(
        {event->type == SDL_MOUSEBUTTONDOWN ? Event::Kind::Press : Event::Kind::Release, event->button.x, event->button.y});
  } else if (event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_ESCAPE && event->key.repeat == 0) {
    for (ExtraWindow* w : open.windows)
      if (w == target || w->options_.escape_from_any_window) w->events_.push_back({Event::Kind::Escape, 0, 0});
  } else if (event->type == SDL_WINDOWEVENT && target && event->window.event == SDL_WINDOWEVENT_CLOSE) {
    target->events_.push_back({target->options_.close_is_escape ? Event::Kind::Escape : Event::Kind::Close, 0, 0});
  }
  // The extra windows' own input never reaches the main window's loop.
  return target ? 0 : pass_on();
}

std::uint64_t ExtraWindow::native_window() const { return sdl_x11_window(sdl_).value_or(0); }

app::PointPos ExtraWindow::position() const {
  int x = 0, y = 0;
  SDL_GetWindowPosition(sdl_, &x, &y);
  return {static_cast<float>(x) / options_.pixels_per_point, static_cast<float>(y) / options_.pixels_per_point};
}

void ExtraWindow::set_shape(std::span<const app::RoundedRect> rects) {
  if (shape_failed_) return;
  const std::vector<platform::ShapeRect> wanted =
      app::shape_rectangles(app::shape_entries(rects, options_.pixels_per_point));
  if (shape_ && wanted == shape_sent_) return;
  if (!shape_) {
    const std::uint64_t x11 = native_window();
    auto opened = x11 ? platform::open_x11_window_shape(x11)
                      : Result<std::unique_ptr<platform::WindowShape>>(fail_with("The window is not an X11 window."));
    if (!opened) {
      log()->debug("the window \"{}\" keeps its square shape: {}", options_.title, opened.error().text());
      shape_failed_ = true;
      return;
    }
    shape_ = std::move(*opened);
  }
  if (auto sent = shape_->set_rectangles(wanted); !sent) {
    log()->debug("the window \"{}\" was not shaped: {}", options_.title, sent.error().text());
    return;
  }
  shape_sent_ = wanted;
}

ExtraFrame::ExtraFrame(ExtraWindow& w)
    : w_(w), outer_imgui_(ImGui::GetCurrentContext()), outer_window_(SDL_GL_GetCurrentWindow()),
      gl_(SDL_GL_GetCurrentContext()) {
  SDL_GL_MakeCurrent(w_.sdl_, gl_);
  count_gl_window_switch();
  w_.imgui_->make_current();
  ImGui_ImplOpenGL3_NewFrame();
  // The renderer made a font texture of its own on its first frame; both
  // hold the same atlas, so the main window's stays the atlas's texture.
  w_.fonts_->SetTexID(w_.main_fonts_texture_);

  ImGuiIO& io = ImGui::GetIO();
  int pixel_w = 0, pixel_h = 0;
  SDL_GL_GetDrawableSize(w_.sdl_, &pixel_w, &pixel_h);
  const float scale = w_.options_.pixels_per_point;
  io.DisplaySize = ImVec2(pixel_w / scale, pixel_h / scale);
  io.DisplayFramebufferScale = ImVec2(scale, scale);
  const std::uint64_t now = SDL_GetTicks64();
  io.DeltaTime = w_.last_ticks_ == 0 ? 1.0f / 60 : std::max(0.001f, (now - w_.last_ticks_) / 1000.0f);
  w_.last_ticks_ = now;

  int gx = 0, gy = 0, wx = 0, wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(w_.sdl_, &wx, &wy);
  input_.pointer = ImVec2((gx - wx) / scale, (gy - wy) / scale);
  // The first press and the first release after it; every Escape.
  using Kind = ExtraWindow::Event::Kind;
  std::erase_if(w_.events_, [&](const ExtraWindow::Event& e) {
    if (e.kind == Kind::Escape) {
      input_.escape = true;
      return true;
    }
    if (e.kind == Kind::Close) {
      input_.close_requested = true;
      return true;
    }
    if (e.kind == Kind::Press && !input_.pressed && !input_.released) {
      input_.pressed = true;
      w_.button_down_ = true;
      input_.pointer = input_.press_point = ImVec2(e.x / scale, e.y / scale);
      return true;
    }
    if (e.kind == Kind::Release && !input_.released) {
      input_.released = w_.button_down_;
      w_.button_down_ = false;
      if (input_.released) input_.pointer = ImVec2(e.x / scale, e.y / scale);
      return true;
    }
    return false;
  });
  input_.button_down = w_.button_down_;
  input_.pointer_inside = input_.pointer.x >= 0 && input_.pointer.y >= 0 && input_.pointer.x < io.DisplaySize.x &&
                          input_.pointer.y < io.DisplaySize.y;
  io.MousePos = input_.pointer;
  io.MouseDown[0] = w_.button_down_;
  ImGui::NewFrame();
}

ImVec2 ExtraFrame::size() const { return ImGui::GetIO().DisplaySize; }

void ExtraFrame::end(const std::array<float, 4>& clear) {
  if (ended_) return;
  ended_ = true;
  ImGui::Render();
  int pixel_w = 0, pixel_h = 0;
  SDL_GL_GetDrawableSize(w_.sdl_, &pixel_w, &pixel_h);
  glViewport(0, 0, pixel_w, pixel_h);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  SDL_GL_SwapWindow(w_.sdl_);
}

ExtraFrame::~ExtraFrame() {
  if (!ended_) ImGui::EndFrame();
  if (outer_window_) SDL_GL_MakeCurrent(outer_window_, gl_);
  ImGui::SetCurrentContext(outer_imgui_);
}

}  // namespace kr::studio
