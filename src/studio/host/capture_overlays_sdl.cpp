#include "studio/host/capture_overlays_sdl.hpp"

#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "studio/host/extra_window.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio {

namespace {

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

}  // namespace

// One overlay's extra window with the display's still picture.
struct SdlOverlayWindows::Window {
  std::unique_ptr<ExtraWindow> window;
  unsigned backdrop = 0;
  app::OverlayDisplay display;

  ~Window() {
    if (backdrop != 0) glDeleteTextures(1, &backdrop);
  }
};

namespace {

// A frame of the overlay `w` with its still picture beneath: `draw` paints
// over the picture, the frame ends with the object.
class OverlayFrame {
 public:
  explicit OverlayFrame(SdlOverlayWindows::Window& w) : frame_(*w.window) {
    draw_ = ImGui::GetBackgroundDrawList();
    if (w.backdrop != 0)
      draw_->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(w.backdrop)), {0, 0}, frame_.size());
  }
  ~OverlayFrame() { frame_.end(); }
  OverlayFrame(const OverlayFrame&) = delete;
  OverlayFrame& operator=(const OverlayFrame&) = delete;

  ImDrawList* draw() const { return draw_; }
  const ExtraWindowInput& input() const { return frame_.input(); }
  ImVec2 size() const { return frame_.size(); }

 private:
  ExtraFrame frame_;
  ImDrawList* draw_ = nullptr;
};

}  // namespace

SdlOverlayWindows::SdlOverlayWindows() = default;

SdlOverlayWindows::~SdlOverlayWindows() {
  area_.reset();
  window_.reset();
}

SdlOverlayWindows::Window* SdlOverlayWindows::window_for(std::string_view title, const app::OverlayDisplay& display,
                                                        const std::optional<platform::Screenshot>& backdrop) {
  std::unique_ptr<Window>& slot = title == app::kAreaOverlayTitle ? area_ : window_;
  if (slot) return slot.get();
  ExtraWindowOptions options;
  options.title = std::string(title);
  options.rect = display.rect;
  options.pixels_per_point = static_cast<float>(display.scale > 0 ? display.scale : 1);
  options.focus_when_shown = true;
  auto w = std::make_unique<Window>();
  w->display = display;
  w->window = ExtraWindow::open(options);
  if (!w->window) return nullptr;
  if (backdrop && backdrop->width > 0 && backdrop->height > 0) {
    glGenTextures(1, &w->backdrop);
    glBindTexture(GL_TEXTURE_2D, w->backdrop);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(backdrop->width),
                 static_cast<GLsizei>(backdrop->height), 0, GL_RGBA, GL_UNSIGNED_BYTE, backdrop->rgba.data());
  }
  slot = std::move(w);
  return slot.get();
}

app::OverlayAnswer SdlOverlayWindows::show_area(app::AreaSelect& overlay) {
  Window* w = window_for(app::kAreaOverlayTitle, overlay.display, overlay.backdrop);
  if (w == nullptr) return app::overlay_answer::Cancelled{};
  OverlayFrame frame(*w);
  ImDrawList* draw = frame.draw();
  const ExtraWindowInput& in = frame.input();
  const ImVec2 size = frame.size();
  app::AreaDrag& drag = overlay.drag;
  app::OverlayAnswer answer = app::overlay_answer::Choosing{};
  if (in.pressed) {
    drag.start = app::PointPos{in.press_point.x, in.press_point.y};
    drag.rect.reset();
  }
  if (drag.start) {
    const float x0 = std::clamp(std::min(drag.start->x, in.pointer.x), 0.0f, size.x);
    const float y0 = std::clamp(std::min(drag.start->y, in.pointer.y), 0.0f, size.y);
    const float x1 = std::clamp(std::max(drag.start->x, in.pointer.x), 0.0f, size.x);
    const float y1 = std::clamp(std::max(drag.start->y, in.pointer.y), 0.0f, size.y);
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
  if (in.released && drag.start) {
    drag.start.reset();
    if (drag.rect && drag.rect->width >= kSmallestArea && drag.rect->height >= kSmallestArea) {
      const app::PointRect& r = *drag.rect;
      answer = app::overlay_answer::AreaChosen{
          {overlay.display.rect.x + r.x, overlay.display.rect.y + r.y, r.width, r.height}};
    } else {
      drag.rect.reset();
    }
  }
  if (in.escape) answer = app::overlay_answer::Cancelled{};
  return answer;
}

app::OverlayAnswer SdlOverlayWindows::show_window(app::WindowSelect& overlay) {
  Window* w = window_for(app::kWindowOverlayTitle, overlay.display, overlay.backdrop);
  if (w == nullptr) return app::overlay_answer::Cancelled{};
  OverlayFrame frame(*w);
  ImDrawList* draw = frame.draw();
  const ExtraWindowInput& in = frame.input();
  const ImVec2 size = frame.size();
  app::WindowSelection& selection = overlay.selection;
  const float ox = overlay.display.rect.x;
  const float oy = overlay.display.rect.y;
  selection.hovered.reset();
  if (in.pointer_inside) {
    const double px = in.pointer.x + ox;
    const double py = in.pointer.y + oy;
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
    if (in.pressed) answer = app::overlay_answer::WindowChosen{choice.id, choice.bounds, !choice.on_screen};
  } else {
    dim_around(draw, size, {0, 0}, {0, 0});
    hint_pill(draw, {size.x / 2, 60}, "Click a window to record it \u00B7 Esc to cancel");
  }
  if (in.escape) answer = app::overlay_answer::Cancelled{};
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
  return slot ? slot->window->native_window() : 0;
}

}  // namespace kr::studio
