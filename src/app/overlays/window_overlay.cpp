#include "app/overlays/window_overlay.hpp"

#include <algorithm>
#include <cmath>

#include "recording/window_services.hpp"

namespace kr::app {

namespace {

constexpr float kBarWidth = 500;
constexpr float kBarHeight = 48;
constexpr float kChipWidth = 60;
constexpr float kChipHeight = 32;
constexpr float kChipStep = 64;
constexpr float kBarInset = 8;
constexpr float kButtonLeft = 336;
constexpr float kButtonWidth = 156;
constexpr float kPillHeight = 26;
// The part of a display a resized window keeps clear at the top.
constexpr double kTopMargin = 38;

bool holds(const PointRect& r, PointPos p) {
  return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.width && p.y <= r.y + r.height;
}

PointRect centred(float cx, float cy, float width, float height) {
  return {cx - width / 2, cy - height / 2, width, height};
}

std::optional<std::size_t> window_under(const WindowSelection& selection, PointPos desktop) {
  for (std::size_t i = 0; i < selection.windows.size(); ++i) {
    const project::Rect& b = selection.windows[i].bounds;
    const PointRect bounds{static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.width),
                           static_cast<float>(b.height)};
    if (holds(bounds, desktop)) return i;
  }
  return std::nullopt;
}

void deselect(WindowSelection& selection) {
  selection.chosen.reset();
  selection.initial_bounds.reset();
  selection.preset = 0;
  selection.error.reset();
}

OverlayAnswer click_answer(WindowSelection& selection, const std::optional<WindowOverlayLayout>& layout,
                           std::optional<PointPos> point) {
  const WindowChoice* active = active_window(selection);
  if (point && layout && active != nullptr) {
    for (std::size_t j = 0; j < layout->chips.size(); ++j) {
      if (holds(layout->chips[j], *point)) return overlay_answer::PresetClicked{j};
    }
    if (holds(layout->record_button, *point) || holds(layout->highlight, *point))
      return overlay_answer::WindowChosen{active->id, active->bounds, !active->on_screen};
  }
  deselect(selection);
  return overlay_answer::Choosing{};
}

}  // namespace

std::string window_label_text(const WindowChoice& window) {
  std::string text = window.app_name;
  if (!window.title.empty()) text.append("  \u00B7  ").append(window.title);
  text.append("  \u00B7  ").append(std::to_string(std::lround(window.bounds.width)));
  text.append(" \u00D7 ").append(std::to_string(std::lround(window.bounds.height)));
  return text;
}

WindowOverlayLayout window_overlay_layout(const WindowChoice& active, PointPos origin, PointSize size,
                                          const std::optional<std::string>& error) {
  WindowOverlayLayout layout;
  const float x0 = static_cast<float>(active.bounds.x) - origin.x;
  const float y0 = static_cast<float>(active.bounds.y) - origin.y;
  const float x1 = std::min(x0 + static_cast<float>(active.bounds.width), size.width);
  const float y1 = std::min(y0 + static_cast<float>(active.bounds.height), size.height);
  const float hx = std::max(x0, 0.0f), hy = std::max(y0, 0.0f);
  const PointRect h{hx, hy, x1 - hx, y1 - hy};
  layout.highlight = h;
  const float cx = h.x + h.width / 2, cy = h.y + h.height / 2;

  layout.label_text = window_label_text(active);
  const float text_width = std::max(static_cast<float>(layout.label_text.size()) * 7.5f + 30, 120.0f);
  const float label_width = std::min(std::max(h.width, 160.0f), text_width);
  layout.label = centred(cx, std::min(h.y + h.height + 22, size.height - 16), label_width, kPillHeight);

  PointRect bar = centred(cx, cy, kBarWidth, kBarHeight);
  bar.x += std::max(0.0f, -bar.x) - std::max(0.0f, bar.x + bar.width - size.width);
  layout.bar = bar;
  for (std::size_t j = 0; j < layout.chips.size(); ++j)
    layout.chips[j] = {bar.x + kBarInset + kChipStep * static_cast<float>(j), bar.y + kBarInset, kChipWidth, kChipHeight};
  layout.record_button = {bar.x + kButtonLeft, bar.y + kBarInset, kButtonWidth, kChipHeight};
  if (error) {
    layout.error_pill = centred(bar.x + bar.width / 2, bar.y + bar.height + 22,
                                static_cast<float>(error->size()) * 7 + 30, kPillHeight);
  }
  return layout;
}

const WindowChoice* active_window(const WindowSelection& selection) {
  if (selection.chosen) return &*selection.chosen;
  if (selection.hovered && *selection.hovered < selection.windows.size()) return &selection.windows[*selection.hovered];
  return nullptr;
}

WindowOverlayFrame window_selection_step(WindowSelection& selection, const WindowOverlayInput& input, PointPos origin,
                                         PointSize size) {
  selection.hovered.reset();
  if (input.hover) selection.hovered = window_under(selection, {input.hover->x + origin.x, input.hover->y + origin.y});
  WindowOverlayFrame frame;
  if (const WindowChoice* active = active_window(selection))
    frame.layout = window_overlay_layout(*active, origin, size, selection.error);
  if (input.clicked) frame.answer = click_answer(selection, frame.layout, input.click_point ? input.click_point : input.hover);
  if (input.escape) frame.answer = overlay_answer::Cancelled{};
  return frame;
}

void apply_aspect_preset(WindowSelection& selection, std::size_t preset, const MoveWindow& move_window) {
  if (preset >= kAspectPresets.size()) return;
  if (!selection.chosen) {
    if (!selection.hovered || *selection.hovered >= selection.windows.size()) return;
    selection.chosen = selection.windows[*selection.hovered];
  }
  WindowChoice& chosen = *selection.chosen;
  if (!selection.initial_bounds) selection.initial_bounds = chosen.bounds;
  const PointRect& d = selection.display;
  const project::Rect work{d.x, d.y + kTopMargin, d.width, d.height - kTopMargin};
  const std::optional<double> ratio = kAspectPresets[preset].ratio;
  const project::Rect target = ratio ? recording::fit_window_to_aspect(chosen.bounds, *ratio, work) : *selection.initial_bounds;
  if (move_window && move_window(chosen.pid, chosen.bounds, target)) {
    chosen.bounds = target;
    selection.preset = preset;
    selection.error.reset();
  } else {
    selection.error = kResizeFailed;
  }
}

}  // namespace kr::app
