#include "ui/widget_host.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <imgui_internal.h>

namespace kr::ui {
namespace {

struct HostState {
  WidgetColours colours = default_widget_colours();
  std::vector<ImFont*> fonts;
  std::function<void(double)> repaint;
  TextureStore* textures = nullptr;
  // The sizes in force, innermost last, so that leaving a nested size brings
  // the outer one back exactly.
  std::vector<std::pair<ImFont*, float>> size_stack;
};

HostState& host() {
  static HostState state;
  return state;
}

// The registered font nearest to `points`, preferring one at least as big
// (scaling down looks better than up).
ImFont* nearest_font(float points) {
  ImFont* best = nullptr;
  for (ImFont* font : host().fonts) {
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

WidgetColours default_widget_colours() {
  return {IM_COL32(0x15, 0x16, 0x1e, 0xff), IM_COL32(0x28, 0x2a, 0x36, 0xff),
          IM_COL32(0x36, 0x38, 0x47, 0xff), IM_COL32(0x2b, 0x2d, 0x3a, 0xff),
          IM_COL32(0xe6, 0xe7, 0xf0, 0xff), IM_COL32(0x8e, 0x90, 0xa6, 0xff),
          IM_COL32(0x5f, 0x61, 0x75, 0xff), IM_COL32(0xff, 0x8a, 0x5c, 0xff),
          IM_COL32(0xff, 0xa2, 0x7d, 0xff)};
}

WidgetColours widget_colours() { return host().colours; }
void set_widget_colours(const WidgetColours& colours) { host().colours = colours; }

void register_widget_font(ImFont* font) {
  auto& fonts = host().fonts;
  if (font != nullptr && std::find(fonts.begin(), fonts.end(), font) == fonts.end()) {
    fonts.push_back(font);
  }
}

void clear_widget_fonts() { host().fonts.clear(); }

FontAtSize font_at_size(float points) { return {nearest_font(points), points}; }

ScopedFontSize::ScopedFontSize(float points) : font_(nearest_font(points)) {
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

void set_texture_store(TextureStore* store) { host().textures = store; }
TextureStore* texture_store() { return host().textures; }

}  // namespace kr::ui
