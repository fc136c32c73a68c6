#include "ui/widget_host.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include <imgui_internal.h>

#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::ui {
namespace {

struct RegisteredFont {
  ImFont* font;
  TextFace face;
};

struct HostState {
  std::vector<RegisteredFont> fonts;
  std::vector<MenuSelectionLook> menu_selection;
  std::function<void(double)> repaint;
  TextureStore* textures = nullptr;
  // The sizes in force, innermost last, so that leaving a nested size brings
  // the outer one back exactly.
  std::vector<std::pair<ImFont*, float>> size_stack;
  GrabCursor grab = GrabCursor::None;
};

HostState& host() {
  static HostState state;
  return state;
}

// The registered font of `face` nearest to `points`, preferring one at least
// as big (scaling down looks better than up); the proportional ones stand in
// for a face without fonts.
ImFont* nearest_font(float points, TextFace face = TextFace::Proportional) {
  ImFont* best = nullptr;
  for (const RegisteredFont& registered : host().fonts) {
    if (registered.face != face) continue;
    ImFont* font = registered.font;
    if (best == nullptr) {
      best = font;
      continue;
    }
    const bool font_big = font->FontSize >= points;
    const bool best_big = best->FontSize >= points;
    if (font_big != best_big) {
      if (font_big) best = font;
    } else if (std::abs(font->FontSize - points) < std::abs(best->FontSize - points)) {
      best = font;
    }
  }
  if (best == nullptr && face != TextFace::Proportional) return nearest_font(points);
  return best != nullptr ? best : ImGui::GetFont();
}

// Makes `font` current at `scale` times its size. The toolkit reads a font's
// scale only when it becomes current, so the scale is put back at once.
void make_current(ImFont* font, float scale) {
  const float kept = font->Scale;
  font->Scale = scale;
  ImGui::SetCurrentFont(font);
  font->Scale = kept;
}

}  // namespace

WidgetColours widget_colours() {
  const Palette p = current_palette();
  return {to_imgui_u32(p[kWindowBackground]), to_imgui_u32(p[kSurface1]), to_imgui_u32(p[kSurface2]),
          to_imgui_u32(p[kSurface3]),         to_imgui_u32(p[kSurface4]),
          to_imgui_u32(p[kText]),             to_imgui_u32(p[kMutedText]),
          to_imgui_u32(p[kFaintText]),        to_imgui_u32(p[kAccent]),
          to_imgui_u32(p[kAccentLight])};
}

void register_widget_font(ImFont* font, TextFace face) {
  auto& fonts = host().fonts;
  const bool known = std::any_of(fonts.begin(), fonts.end(), [&](const RegisteredFont& registered) {
    return registered.font == font && registered.face == face;
  });
  if (font != nullptr && !known) fonts.push_back({font, face});
}

void clear_widget_fonts() { host().fonts.clear(); }

void push_menu_selection_look(MenuSelectionLook look) { host().menu_selection.push_back(look); }

void pop_menu_selection_look() {
  if (!host().menu_selection.empty()) host().menu_selection.pop_back();
}

const MenuSelectionLook* menu_selection_look() {
  return host().menu_selection.empty() ? nullptr : &host().menu_selection.back();
}

FontAtSize font_at_size(float points, TextFace face) { return {nearest_font(points, face), points}; }

ImVec2 text_size(std::string_view text, float points, float wrap_width) {
  const FontAtSize font = font_at_size(points);
  return font.font->CalcTextSizeA(font.size, FLT_MAX, wrap_width, text.data(), text.data() + text.size());
}

float text_width(std::string_view text, float points) { return text_size(text, points).x; }

ScopedFontSize::ScopedFontSize(float points, TextFace face) : font_(nearest_font(points, face)) {
  scale_ = points / (font_->FontSize * ImGui::GetIO().FontGlobalScale);
  ImGui::PushFont(font_);
  make_current(font_, scale_);
  host().size_stack.emplace_back(font_, scale_);
}

ScopedFontSize::~ScopedFontSize() {
  auto& stack = host().size_stack;
  stack.pop_back();
  ImGui::PopFont();
  if (!stack.empty() && ImGui::GetFont() == stack.back().first) {
    make_current(stack.back().first, stack.back().second);
  }
}

void set_repaint_hook(std::function<void(double)> hook) { host().repaint = std::move(hook); }

void request_repaint_after(double seconds) {
  if (host().repaint) host().repaint(seconds);
}

void repaint_until_fitted() {
  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window == nullptr) return;
  // This frame's content size as the toolkit will compute it when the
  // window begins next, against the size it took from the last frame.
  const auto used = [&](int axis) {
    if (window->ContentSizeExplicit[axis] != 0.0f) return window->ContentSizeExplicit[axis];
    return IM_FLOOR(ImMax(window->DC.CursorMaxPos[axis], window->DC.IdealMaxPos[axis]) -
                    window->DC.CursorStartPos[axis]);
  };
  const bool fitting = window->AutoFitFramesX > 0 || window->AutoFitFramesY > 0;
  if (fitting || used(0) != window->ContentSizeIdeal.x || used(1) != window->ContentSizeIdeal.y)
    request_repaint_after(0);
}

void request_grab_cursor(GrabCursor cursor) { host().grab = cursor; }

GrabCursor take_grab_cursor_request() { return std::exchange(host().grab, GrabCursor::None); }

namespace {
struct WakeHook {
  std::mutex mutex;
  std::function<void()> hook;
};
// Never destroyed: background threads may still wake the GUI while the
// process's statics are being torn down.
WakeHook& wake_hook() {
  static WakeHook* shared = new WakeHook;
  return *shared;
}
}  // namespace

void set_wake_hook(std::function<void()> hook) {
  WakeHook& wake = wake_hook();
  std::lock_guard lock(wake.mutex);
  wake.hook = std::move(hook);
}

void wake_gui_thread() {
  WakeHook& wake = wake_hook();
  std::lock_guard lock(wake.mutex);
  if (wake.hook) wake.hook();
}

void set_texture_store(TextureStore* store) { host().textures = store; }
TextureStore* texture_store() { return host().textures; }

}  // namespace kr::ui
