#include "studio/recorder/camera_bubble.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "app/recorder/camera_bubble.hpp"
#include "studio/extra_window.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio {
namespace {

ImU32 entry(std::size_t n) { return ui::to_imgui_u32(ui::palette_colour(n)); }

}  // namespace

BubbleTexture::~BubbleTexture() {
  if (id_ != 0) glDeleteTextures(1, &id_);
}

void BubbleTexture::show(const recording::CameraPreview& preview) {
  if (preview.width == 0 || preview.height == 0 ||
      preview.pixels.size() < std::size_t{preview.width} * preview.height * 4)
    return;
  const auto w = static_cast<GLsizei>(preview.width);
  const auto h = static_cast<GLsizei>(preview.height);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (id_ == 0) {
    glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (epoxy_has_gl_extension("GL_KHR_debug") || epoxy_gl_version() >= 43)
      glObjectLabel(GL_TEXTURE, id_, static_cast<GLsizei>(kBubbleTextureName.size()), kBubbleTextureName.data());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, preview.pixels.data());
    ++creations_;
  } else {
    glBindTexture(GL_TEXTURE_2D, id_);
    // The same texture, refilled; a camera that changed its size has it
    // set up again at the new size.
    if (preview.width == width_ && preview.height == height_) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, preview.pixels.data());
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, preview.pixels.data());
    }
    ++updates_;
  }
  width_ = preview.width;
  height_ = preview.height;
}

ImTextureID BubbleTexture::imgui_id() const {
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id_));
}

CameraBubble::CameraBubble() = default;
CameraBubble::~CameraBubble() = default;

CameraBubble& camera_bubble(app::RecorderCamera& camera) {
  if (!camera.bubble) camera.bubble = std::make_shared<CameraBubble>();
  return *static_cast<CameraBubble*>(camera.bubble.get());
}

void update_camera_preview(app::RecorderCamera& camera, app::AppHost& host) {
  if (std::optional<recording::CameraPreview> preview = app::take_camera_preview(camera))
    camera_bubble(camera).texture.show(*preview);
  host.request_repaint_after(std::chrono::milliseconds(kBubbleRepaintMs));
}

bool show_camera_bubble(app::RecorderCamera& camera, std::optional<app::PointSize> monitor, float pixels_per_point) {
  CameraBubble& bubble = camera_bubble(camera);
  if (!camera.bubble_position) camera.bubble_position = app::bubble_corner(monitor);
  if (!bubble.window && !bubble.window_failed) {
    ExtraWindowOptions options;
    options.title = std::string(kBubbleWindowTitle);
    options.rect = {camera.bubble_position->x, camera.bubble_position->y, app::kBubbleWindowSide,
                    app::kBubbleWindowSide};
    options.pixels_per_point = pixels_per_point;
    options.always_on_top = true;
    options.focus_when_shown = false;
    options.draggable = true;
    options.close_is_escape = false;
    // The main window's own Escape reaches the controls directly.
    options.escape_from_any_window = false;
    bubble.window = ExtraWindow::open(options);
    bubble.window_failed = !bubble.window;
  }
  if (!bubble.window) return false;
  ExtraFrame frame(*bubble.window);
  const ImVec2 size = frame.size();
  const app::PointRect area{0, 0, size.x, size.y};
  paint_camera_bubble(ImGui::GetBackgroundDrawList(), area, &bubble.texture, camera.camera_opener.has_value());
  const app::BubbleSquare square = app::bubble_square(area);
  const app::RoundedRect shape{square.square, square.radius};
  bubble.window->set_shape({&shape, 1});
  const bool escape = frame.input().escape;
  frame.end();
  return escape;
}

void paint_camera_bubble(ImDrawList* painter, const app::PointRect& area, const BubbleTexture* texture, bool opening) {
  const app::BubbleSquare bubble = app::bubble_square(area);
  const ImVec2 min{bubble.square.x, bubble.square.y};
  const ImVec2 max{min.x + bubble.square.width, min.y + bubble.square.height};
  const float k = bubble.radius;
  if (texture && texture->ready()) {
    const app::TextureSpan span = app::centre_square(texture->width(), texture->height());
    painter->AddImageRounded(texture->imgui_id(), min, max, {span.u0, span.v0}, {span.u1, span.v1},
                             IM_COL32_WHITE, k);
  } else {
    painter->AddRectFilled(min, max, entry(ui::kTranslucent2), k);
    ImVec2 a, b;
    ui::icon_square({(min.x + max.x) / 2, (min.y + max.y) / 2}, 36, a, b);
    ui::paint_icon(painter, a, b, ui::IconKind::Camera, entry(opening ? ui::kMutedText : ui::kError));
  }
  // A 2-point line inside the edge: its middle runs 1 point in.
  painter->AddRect({min.x + 1, min.y + 1}, {max.x - 1, max.y - 1}, entry(ui::kTranslucent3), std::max(k - 1, 0.0f),
                   0, 2);
}

}  // namespace kr::studio
