#pragma once
// The editor's preview picture on screen: the frame at the playhead rendered
// by the compositor on the session's GPU, read back and shown through one
// GUI texture that is refilled in place (`ui::TextureStore::update`), drawn
// with premultiplied blending. GUI thread only.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <span>

#include "render/readback.hpp"
#include "app/host/app_host.hpp"
#include "ui/widget_host.hpp"

struct SDL_Window;

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Lets the GUI's GL context go for the scope's life and makes it current
// again at its end, around work on the compositor's GPU: the GL dispatch
// refuses an EGL context while a window system context is current on the
// thread, and the render library restores only an EGL binding.
class GuiContextReleased {
 public:
  GuiContextReleased();
  ~GuiContextReleased();
  GuiContextReleased(const GuiContextReleased&) = delete;
  GuiContextReleased& operator=(const GuiContextReleased&) = delete;

 private:
  SDL_Window* window_;
  void* context_;
};

// Brings the picture up to date when it is stale (`app::canvas_needs_render`):
// renders (a failure toasts and keeps the old picture), reads the frame back
// (still: at once; playing or dragging the playhead: a frame late, with a
// repaint asked so the last frame arrives, also when a held drag renders
// nothing new) and refills the texture. The GUI's GL context is current
// again afterwards. True when the texture changed this frame.
bool refresh_preview_picture(app::EditorState& editor);

// Puts `frame` into the canvas's texture: the first frame uploads it, later
// ones update it in place, only where they differ from what the texture
// holds (`changed_texels`), so that the window draws only that part again,
// and nothing for a frame equal to it (most frames of a screen recording
// played back). The texture's old pixels end up in `frame` for the caller
// to give back. False without a texture store or when the store refused.
bool show_preview_frame(app::EditorState& editor, render::ReadBackFrame& frame);

// The smallest rectangle of a `width` x `height` RGBA picture holding every
// pixel in which `before` and `now` differ; none when they are equal.
std::optional<ui::TextureArea> changed_texels(std::span<const std::uint8_t> before, std::span<const std::uint8_t> now,
                                              std::uint32_t width, std::uint32_t height);

// Draws the canvas's texture over `picture` on `painter`, blending its
// premultiplied pixels as such. Nothing without a texture.
void draw_preview_picture(ImDrawList* painter, const app::EditorState& editor, const app::PointRect& picture);

}  // namespace kr::studio
