#include "studio/host/capture_overlays_sdl.hpp"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/log.hpp"
#include "studio/host/sdl_native.hpp"
#include "ui/imgui_context.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio {

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::overlays"); }

// An area smaller than this (points, either way) is a click, not a choice.
constexpr float kSmallestArea = 4;

ImU32 rgba(int r, int g, int b, int a) { return IM_COL32(r, g, b, a); }

// The accent colour at `alpha` (0..1).
ImU32 accent(float alpha = 1) {
  ui::Rgba8 colour = ui::palette_colour(ui::kAccent);
  colour.a = static_cast<std::uint8_t>(std::lround(colour.a * alpha));
  return ui::to_imgui_u32(colour);
}

// A dark pill with white text centred on `centre`.
void hint_pill(ImDrawList* draw, ImVec2 centre, const std::string& text) {
  const ImVec2 size = ImGui::CalcTextSize(text.c_str());
  const ImVec2 half(size.x / 2 + 20, size.y / 2 + 10);
  draw->AddRectFilled({centre.x - half.x, centre.y - half.y}, {centre.x + half.x, centre.y + half.y},
                      rgba(25, 25, 37, 240), 10);
  draw->AddText({centre.x - size.x / 2, centre.y - size.y / 2}, rgba(255, 255, 255, 255), text.c_str());
}

// Dims everything but `hole` (window points).
void dim_around(ImDrawList* draw, ImVec2 size, ImVec2 min, ImVec2 max) {
  const ImU32 dim = rgba(0, 0, 0, 90);
  draw->AddRectFilled({0, 0}, {size.x, min.y}, dim);
  draw->AddRectFilled({0, max.y}, {size.x, size.y}, dim);
  draw->AddRectFilled({0, min.y}, {min.x, max.y}, dim);
  draw->AddRectFilled({max.x, min.y}, {size.x, max.y}, dim);
}

std::string glsl_version() {
  int profile = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  return profile == SDL_GL_CONTEXT_PROFILE_ES ? "#version 300 es" : "#version 150";
}

}  // namespace

// One overlay window with its toolkit context and its still picture.
struct SdlOverlayWindows::Window {
  SDL_Window* sdl = nullptr;
  std::unique_ptr<ui::ImGuiContextOwner> imgui;
  ImFontAtlas* fonts = nullptr;
  ImTextureID main_fonts_texture = nullptr;
  bool renderer_ready = false;
  unsigned backdrop = 0;
  bool backdrop_loaded = false;
  app::OverlayDisplay display;
  std::uint32_t id = 0;
  bool button_down = false;
  std::uint64_t last_ticks = 0;

  // Pointer and keys of this frame.
  ImVec2 pointer{-1, -1};
  ImVec2 press_point{-1, -1};
  bool pointer_inside = false;
  bool pressed = false;
  bool released = false;
  bool escape = false;

  ~Window() {
    if (imgui) {
      ImGuiContext* outer = ImGui::GetCurrentContext();
      imgui->make_current();
      if (renderer_ready) ImGui_ImplOpenGL3_Shutdown();
      // The renderer dropped the font texture it made and with it the
      // shared atlas's texture: give the main window's back.
      if (fonts) fonts->SetTexID(main_fonts_texture);
      imgui.reset();
      ImGui::SetCurrentContext(outer);
    }
    if (backdrop != 0) glDeleteTextures(1, &backdrop);
    if (sdl) SDL_DestroyWindow(sdl);
  }
};

namespace {

// Makes the overlay's window and contexts current for one frame and the
// main window's again afterwards.
class OverlayFrame {
 public:
  OverlayFrame(SdlOverlayWindows::Window& w, std::vector<SdlOverlayWindows::Event>& events)
      : w_(w), events_(events), outer_imgui_(ImGui::GetCurrentContext()), outer_window_(SDL_GL_GetCurrentWindow()),
        gl_(SDL_GL_GetCurrentContext()) {}
  ~OverlayFrame() {
    if (outer_window_) SDL_GL_MakeCurrent(outer_window_, gl_);
    ImGui::SetCurrentContext(outer_imgui_);
  }

  ImDrawList* begin() {
    SDL_GL_MakeCurrent(w_.sdl, gl_);
    w_.imgui->make_current();
    ImGui_ImplOpenGL3_NewFrame();
    // The renderer made a font texture of its own on its first frame; both
    // hold the same atlas, so the main window's stays the atlas's texture.
    w_.fonts->SetTexID(w_.main_fonts_texture);

    ImGuiIO& io = ImGui::GetIO();
    int pixel_w = 0, pixel_h = 0;
    SDL_GL_GetDrawableSize(w_.sdl, &pixel_w, &pixel_h);
    const float scale = static_cast<float>(w_.display.scale > 0 ? w_.display.scale : 1);
    io.DisplaySize = ImVec2(pixel_w / scale, pixel_h / scale);
    io.DisplayFramebufferScale = ImVec2(scale, scale);
    const std::uint64_t now = SDL_GetTicks64();
    io.DeltaTime = w_.last_ticks == 0 ? 1.0f / 60 : std::max(0.001f, (now - w_.last_ticks) / 1000.0f);
    w_.last_ticks = now;

    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(w_.sdl, &wx, &wy);
    w_.pointer = ImVec2((gx - wx) / scale, (gy - wy) / scale);
    w_.pressed = w_.released = w_.escape = false;
    // The first press and the first release after it, of this window; Escape
    // from any window while the overlay is open.
    using Kind = SdlOverlayWindows::Event::Kind;
    std::erase_if(events_, [&](const SdlOverlayWindows::Event& e) {
      if (e.kind == Kind::Escape) {
        w_.escape = true;
        return true;
      }
      if (e.window_id != w_.id) return false;
      if (e.kind == Kind::Press && !w_.pressed && !w_.released) {
        w_.pressed = true;
        w_.button_down = true;
        w_.pointer = w_.press_point = ImVec2(e.x / scale, e.y / scale);
        return true;
      }
      if (e.kind == Kind::Release && !w_.released) {
        w_.released = w_.button_down;
        w_.button_down = false;
        if (w_.released) w_.pointer = ImVec2(e.x / scale, e.y / scale);
        return true;
      }
      return false;
    });
    w_.pointer_inside = w_.pointer.x >= 0 && w_.pointer.y >= 0 && w_.pointer.x < io.DisplaySize.x &&
                        w_.pointer.y < io.DisplaySize.y;
    io.MousePos = w_.pointer;
    io.MouseDown[0] = w_.button_down;

    ImGui::NewFrame();
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    if (w_.backdrop != 0) {
      draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(w_.backdrop)), {0, 0}, io.DisplaySize);
    }
    return draw;
  }

  void end() {
    ImGui::Render();
    int pixel_w = 0, pixel_h = 0;
    SDL_GL_GetDrawableSize(w_.sdl, &pixel_w, &pixel_h);
    glViewport(0, 0, pixel_w, pixel_h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(w_.sdl);
  }

 private:
  SdlOverlayWindows::Window& w_;
  std::vector<SdlOverlayWindows::Event>& events_;
  ImGuiContext* outer_imgui_;
  SDL_Window* outer_window_;
  SDL_GLContext gl_;
};

}  // namespace

SdlOverlayWindows::SdlOverlayWindows() {
  SDL_GetEventFilter(&previous_filter_, &previous_filter_data_);
  SDL_SetEventFilter(&SdlOverlayWindows::watch, this);
}

SdlOverlayWindows::~SdlOverlayWindows() {
  SDL_SetEventFilter(previous_filter_, previous_filter_data_);
  area_.reset();
  window_.reset();
}

int SdlOverlayWindows::watch(void* data, SDL_Event* event) {
  auto* self = static_cast<SdlOverlayWindows*>(data);
  const auto pass_on = [&] {
    return self->previous_filter_ ? self->previous_filter_(self->previous_filter_data_, event) : 1;
  };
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
  if (!self->area_ && !self->window_) return pass_on();
  const bool ours = (self->area_ && self->area_->id == window_id) || (self->window_ && self->window_->id == window_id);
  if ((event->type == SDL_MOUSEBUTTONDOWN || event->type == SDL_MOUSEBUTTONUP) && ours &&
      event->button.button == SDL_BUTTON_LEFT) {
    self->events_.push_back({event->type == SDL_MOUSEBUTTONDOWN ? Event::Kind::Press : Event::Kind::Release,
                             window_id, event->button.x, event->button.y});
  } else if (event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_ESCAPE && event->key.repeat == 0) {
    // Escape cancels wherever the keyboard focus is.
    self->events_.push_back({Event::Kind::Escape, window_id, 0, 0});
  } else if (event->type == SDL_WINDOWEVENT && ours && event->window.event == SDL_WINDOWEVENT_CLOSE) {
    // The window manager's close of an overlay cancels it.
    self->events_.push_back({Event::Kind::Escape, window_id, 0, 0});
  }
  // The overlays' own input never reaches the main window's loop.
  return ours ? 0 : pass_on();
}

SdlOverlayWindows::Window* SdlOverlayWindows::window_for(std::string_view title, const app::OverlayDisplay& display,
                                                        const std::optional<platform::Screenshot>& backdrop) {
  std::unique_ptr<Window>& slot = title == app::kAreaOverlayTitle ? area_ : window_;
  if (slot) return slot.get();
  SDL_Window* gl_window = SDL_GL_GetCurrentWindow();
  SDL_GLContext gl = SDL_GL_GetCurrentContext();
  if (gl_window == nullptr || gl == nullptr || ImGui::GetCurrentContext() == nullptr) {
    log()->error("an overlay needs the main window's frame to be drawn");
    return nullptr;
  }
  const double scale = display.scale > 0 ? display.scale : 1;
  const auto px = [&](float v) { return static_cast<int>(std::lround(v * scale)); };
  auto w = std::make_unique<Window>();
  w->display = display;
  w->sdl = SDL_CreateWindow(std::string(title).c_str(), px(display.rect.x), px(display.rect.y),
                            std::max(1, px(display.rect.width)), std::max(1, px(display.rect.height)),
                            SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_SHOWN);
  if (w->sdl == nullptr) {
    log()->error("the overlay window could not be opened: {}", SDL_GetError());
    return nullptr;
  }
  SDL_RaiseWindow(w->sdl);
  ImGuiContext* outer = ImGui::GetCurrentContext();
  w->fonts = ImGui::GetIO().Fonts;
  w->main_fonts_texture = w->fonts->TexID;
  w->imgui = std::make_unique<ui::ImGuiContextOwner>(w->fonts);
  ImGui::GetIO().IniFilename = nullptr;
  SDL_GL_MakeCurrent(w->sdl, gl);
  w->renderer_ready = ImGui_ImplOpenGL3_Init(glsl_version().c_str());
  if (backdrop && backdrop->width > 0 && backdrop->height > 0) {
    glGenTextures(1, &w->backdrop);
    glBindTexture(GL_TEXTURE_2D, w->backdrop);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(backdrop->width),
                 static_cast<GLsizei>(backdrop->height), 0, GL_RGBA, GL_UNSIGNED_BYTE, backdrop->rgba.data());
  }
  SDL_GL_MakeCurrent(gl_window, gl);
  ImGui::SetCurrentContext(outer);
  w->id = SDL_GetWindowID(w->sdl);
  events_.clear();
  if (!w->renderer_ready) {
    log()->error("the overlay window cannot be drawn");
    return nullptr;
  }
  slot = std::move(w);
  return slot.get();
}

app::OverlayAnswer SdlOverlayWindows::show_area(app::AreaSelect& overlay) {
  Window* w = window_for(app::kAreaOverlayTitle, overlay.display, overlay.backdrop);
  if (w == nullptr) return app::overlay_answer::Cancelled{};
  OverlayFrame frame(*w, events_);
  ImDrawList* draw = frame.begin();
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  app::AreaDrag& drag = overlay.drag;
  app::OverlayAnswer answer = app::overlay_answer::Choosing{};
  if (w->pressed) {
    drag.start = app::PointPos{w->press_point.x, w->press_point.y};
    drag.rect.reset();
  }
  if (drag.start) {
    const float x0 = std::clamp(std::min(drag.start->x, w->pointer.x), 0.0f, size.x);
    const float y0 = std::clamp(std::min(drag.start->y, w->pointer.y), 0.0f, size.y);
    const float x1 = std::clamp(std::max(drag.start->x, w->pointer.x), 0.0f, size.x);
    const float y1 = std::clamp(std::max(drag.start->y, w->pointer.y), 0.0f, size.y);
    drag.rect = app::PointRect{x0, y0, x1 - x0, y1 - y0};
  }
  if (drag.rect) {
    const app::PointRect& r = *drag.rect;
    dim_around(draw, size, {r.x, r.y}, {r.x + r.width, r.y + r.height});
    draw->AddRect({r.x, r.y}, {r.x + r.width, r.y + r.height}, accent(), 0, 0, 2);
    hint_pill(draw, {r.x + r.width / 2, std::min(r.y + r.height + 22, size.y - 16)},
              std::to_string(std::lround(r.width)) + " \u00D7 " + std::to_string(std::lround(r.height)));
  } else {
    dim_around(draw, size, {0, 0}, {0, 0});
    hint_pill(draw, {size.x / 2, 60}, "Drag to select an area \u00B7 Esc to cancel");
  }
  if (w->released && drag.start) {
    drag.start.reset();
    if (drag.rect && drag.rect->width >= kSmallestArea && drag.rect->height >= kSmallestArea) {
      const app::PointRect& r = *drag.rect;
      answer = app::overlay_answer::AreaChosen{
          {overlay.display.rect.x + r.x, overlay.display.rect.y + r.y, r.width, r.height}};
    } else {
      drag.rect.reset();
    }
  }
  if (w->escape) answer = app::overlay_answer::Cancelled{};
  frame.end();
  return answer;
}

app::OverlayAnswer SdlOverlayWindows::show_window(app::WindowSelect& overlay) {
  Window* w = window_for(app::kWindowOverlayTitle, overlay.display, overlay.backdrop);
  if (w == nullptr) return app::overlay_answer::Cancelled{};
  OverlayFrame frame(*w, events_);
  ImDrawList* draw = frame.begin();
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  app::WindowSelection& selection = overlay.selection;
  const float ox = overlay.display.rect.x;
  const float oy = overlay.display.rect.y;
  selection.hovered.reset();
  if (w->pointer_inside) {
    const double px = w->pointer.x + ox;
    const double py = w->pointer.y + oy;
    for (std::size_t i = 0; i < selection.windows.size(); ++i) {
      const project::Rect& b = selection.windows[i].bounds;
      if (px >= b.x && py >= b.y && px <= b.x + b.width && py <= b.y + b.height) {
        selection.hovered = i;
        break;
      }
    }
  }
  app::OverlayAnswer answer = app::overlay_answer::Choosing{};
  if (selection.hovered) {
    const app::WindowChoice& choice = selection.windows[*selection.hovered];
    const ImVec2 min(std::max(0.0f, static_cast<float>(choice.bounds.x) - ox),
                     std::max(0.0f, static_cast<float>(choice.bounds.y) - oy));
    const ImVec2 max(std::min(size.x, static_cast<float>(choice.bounds.x + choice.bounds.width) - ox),
                     std::min(size.y, static_cast<float>(choice.bounds.y + choice.bounds.height) - oy));
    dim_around(draw, size, min, max);
    draw->AddRectFilled(min, max, accent(0.16f), 8);
    draw->AddRect(min, max, accent(), 8, 0, 3);
    std::string label = choice.app_name;
    if (!choice.title.empty()) label += "  \u00B7  " + choice.title;
    hint_pill(draw, {(min.x + max.x) / 2, std::min(max.y + 22, size.y - 16)}, label);
    if (w->pressed) answer = app::overlay_answer::WindowChosen{choice.id, choice.bounds, !choice.on_screen};
  } else {
    dim_around(draw, size, {0, 0}, {0, 0});
    hint_pill(draw, {size.x / 2, 60}, "Click a window to record it \u00B7 Esc to cancel");
  }
  if (w->escape) answer = app::overlay_answer::Cancelled{};
  frame.end();
  return answer;
}

void SdlOverlayWindows::close(std::string_view title) {
  if (title == app::kAreaOverlayTitle) {
    area_.reset();
  } else {
    window_.reset();
  }
}

std::uint64_t SdlOverlayWindows::native_window(std::string_view title) const {
  const std::unique_ptr<Window>& slot = title == app::kAreaOverlayTitle ? area_ : window_;
  if (!slot) return 0;
  return sdl_x11_window(slot->sdl).value_or(0);
}

}  // namespace kr::studio
