#include "studio/editor/preview_picture.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "app/editor/canvas_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "core/log.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

std::shared_ptr<spdlog::logger> frames_log() {
  static const std::shared_ptr<spdlog::logger> logger = core::logger("kestrova::frames");
  return logger;
}

// While playing, the next frame follows at once.
constexpr double kPlayingRepaint = 0.0;

// The compositor's pixels are premultiplied: blend them as such, then let the
// toolkit's renderer set its own state again for what follows.
void premultiplied_blend(const ImDrawList*, const ImDrawCmd*) {
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

GuiContextReleased::GuiContextReleased() : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()) {
  if (window_ != nullptr && context_ != nullptr) SDL_GL_MakeCurrent(window_, nullptr);
}

GuiContextReleased::~GuiContextReleased() {
  if (window_ != nullptr && context_ != nullptr) SDL_GL_MakeCurrent(window_, context_);
}

std::optional<ui::TextureArea> changed_texels(std::span<const std::uint8_t> before, std::span<const std::uint8_t> now,
                                              std::uint32_t width, std::uint32_t height) {
  const std::size_t row = std::size_t{width} * 4;
  if (before.size() < row * height || now.size() < row * height) return ui::TextureArea{0, 0, int(width), int(height)};
  std::optional<std::uint32_t> top;
  std::uint32_t bottom = 0;
  std::size_t left = width, right = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* a = before.data() + y * row;
    const std::uint8_t* b = now.data() + y * row;
    if (std::memcmp(a, b, row) == 0) continue;
    if (!top) top = y;
    bottom = y + 1;
    // Only what lies beyond the columns earlier rows found can widen them.
    std::size_t l = 0;
    while (l < left && std::memcmp(a + l * 4, b + l * 4, 4) == 0) ++l;
    left = std::min(left, l);
    std::size_t r = width;
    while (r > right && std::memcmp(a + (r - 1) * 4, b + (r - 1) * 4, 4) == 0) --r;
    right = std::max(right, r);
  }
  if (!top) return std::nullopt;
  return ui::TextureArea{static_cast<int>(left), static_cast<int>(*top), static_cast<int>(right - left),
                         static_cast<int>(bottom - *top)};
}

bool show_preview_frame(app::EditorState& editor, render::ReadBackFrame& frame) {
  ui::TextureStore* store = ui::texture_store();
  if (store == nullptr || frame.pixels.empty()) return false;
  const int width = static_cast<int>(frame.width);
  const int height = static_cast<int>(frame.height);
  app::PreviewTexture& texture = editor.canvas.texture;
  std::vector<std::uint8_t>& shown = editor.canvas.shown_pixels;
  if (texture.id() != 0) {
    auto* id = reinterpret_cast<ImTextureID>(texture.id());
    if (texture.width() == frame.width && texture.height() == frame.height && shown.size() == frame.pixels.size()) {
      const std::optional<ui::TextureArea> changed = changed_texels(shown, frame.pixels, frame.width, frame.height);
      if (!changed) return true;
      if (!store->update_area(id, frame.pixels.data(), width, height, *changed)) return false;
    } else if (!store->update(id, frame.pixels.data(), width, height)) {
      return false;
    }
    texture.resized(frame.width, frame.height);
    shown.swap(frame.pixels);
    return true;
  }
  ImTextureID made = store->upload(frame.pixels.data(), width, height);
  if (made == nullptr) return false;
  shown.swap(frame.pixels);
  texture = app::PreviewTexture(reinterpret_cast<std::uintptr_t>(made), frame.width, frame.height,
                                [store](std::uintptr_t id) {
                                  // Only while the store that made it is the host's: a window
                                  // already closed took its textures with it.
                                  if (ui::texture_store() == store) store->release(reinterpret_cast<ImTextureID>(id));
                                });
  return true;
}

namespace {

using Clock = std::chrono::steady_clock;

// Shows a frame read back and gives its pixels back to the ring's pool.
bool show_read_frame(app::EditorState& editor, render::ReadBackFrame& frame, Clock::duration render,
                     Clock::time_point rendered) {
  const bool shown = show_preview_frame(editor, frame);
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  const session::MediaSource& screen = editor.session.screen;
  frames_log()->debug("picture at {:.1f} ms: screen at {:.1f} ms{} ({}x{}, rendered in {:.2f} ms, in the window {:.2f} ms later)",
                      editor.playhead_ms, screen.held ? screen.held->time_ms : -1.0,
                      screen.awaiting_exact ? ", exact one awaited" : "", frame.width, frame.height, ms(render),
                      ms(Clock::now() - rendered));
  if (editor.canvas.ring) editor.canvas.ring->buffers()->give_back(std::move(frame.pixels));
  // A frame still on the ring comes with the next one.
  if (editor.playing || (editor.canvas.ring && editor.canvas.ring->pending() > 0))
    ui::request_repaint_after(kPlayingRepaint);
  return shown;
}

void preview_error(app::EditorState& editor, const std::string& reason) {
  std::string text = "Preview error: ";
  text.append(reason);
  app::show_notice(editor, std::move(text));
}

}  // namespace

bool refresh_preview_picture(app::EditorState& editor) {
  if (!app::canvas_streams(editor) && editor.canvas.ring) {
    // The last frame played or dragged to is still in the ring: show the
    // playhead's own.
    app::end_canvas_playback(editor);
    editor.rendered_preview_time.reset();
  }
  const Clock::time_point started = Clock::now();
  std::optional<render::ReadBackFrame> frame;
  if (!app::canvas_needs_render(editor)) {
    // A dragged playhead held still: the frame its last move rendered.
    if (editor.playing || !editor.canvas.ring) return false;
    std::optional<render::ReadBackFrame> pending;
    {
      const GuiContextReleased released;
      auto read = app::canvas_pending_frame(editor);
      if (!read) {
        preview_error(editor, read.error().text());
        return false;
      }
      pending = std::move(*read);
    }
    return pending && show_read_frame(editor, *pending, {}, started);
  }
  Clock::time_point rendered;
  {
    const GuiContextReleased released;
    if (!app::render_canvas_frame(editor)) return false;
    rendered = Clock::now();
    auto read = app::canvas_read_back(editor);
    if (!read) {
      preview_error(editor, read.error().text());
      return false;
    }
    frame = std::move(*read);
  }
  if (!frame) {
    if (app::canvas_streams(editor)) ui::request_repaint_after(kPlayingRepaint);
    return false;
  }
  return show_read_frame(editor, *frame, rendered - started, rendered);
}

void draw_preview_picture(ImDrawList* painter, const app::EditorState& editor, const app::PointRect& picture) {
  const std::uintptr_t id = editor.canvas.texture.id();
  if (id == 0) return;
  painter->AddCallback(premultiplied_blend, nullptr);
  painter->AddImage(reinterpret_cast<ImTextureID>(id), {picture.x, picture.y},
                    {picture.x + picture.width, picture.y + picture.height});
  painter->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

}  // namespace kr::studio
