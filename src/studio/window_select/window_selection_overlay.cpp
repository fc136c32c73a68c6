#include "studio/window_select/window_selection_overlay.hpp"

#include <algorithm>
#include <cmath>

#include "app/overlays/window_overlay.hpp"
#include "studio/area_select/overlay_paint.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {

namespace {

constexpr const char* kHint = "Click a window to record it \u00B7 Esc to cancel";
// The palette's entry for text on an accent fill.
constexpr std::size_t kTextOnAccent = 12;

ImU32 entry(std::size_t index) { return ui::to_imgui_u32(ui::palette_colour(index)); }

// Entry `index` with each channel scaled by `alpha`, as a see-through fill.
ImU32 entry_at(std::size_t index, float alpha) {
  ui::Rgba8 c = ui::palette_colour(index);
  c.a = static_cast<std::uint8_t>(std::clamp(std::lround(c.a * alpha), 0L, 255L));
  return ui::to_imgui_u32(c);
}

bool holds(const app::PointRect& r, const std::optional<app::PointPos>& p) {
  return p && p->x >= r.x && p->y >= r.y && p->x <= r.x + r.width && p->y <= r.y + r.height;
}

app::WindowOverlayInput window_input(const ExtraWindowInput& in) {
  app::WindowOverlayInput input;
  if (in.pointer_inside) input.hover = app::PointPos{in.pointer.x, in.pointer.y};
  input.clicked = in.pressed;
  if (in.pressed) input.click_point = app::PointPos{in.press_point.x, in.press_point.y};
  input.escape = in.escape;
  return input;
}

void paint_bar(ImDrawList* draw, const app::WindowOverlayLayout& layout, const app::WindowSelection& selection,
               const std::optional<app::PointPos>& hover) {
  const app::PointRect& bar = layout.bar;
  draw->AddRectFilled(rect_min(bar), rect_max(bar), entry(ui::kTranslucent2), 10);
  draw->AddRect({bar.x + 0.5f, bar.y + 0.5f}, {bar.x + bar.width - 0.5f, bar.y + bar.height - 0.5f},
                entry(ui::kTranslucent3), 10, 0, 1);
  const bool dark = ui::current_palette().dark;
  for (std::size_t j = 0; j < layout.chips.size(); ++j) {
    const app::PointRect& chip = layout.chips[j];
    const bool selected = selection.preset == j;
    const bool hovered = holds(chip, hover);
    if (selected || hovered) {
      const int a = selected ? 44 : 24;
      draw->AddRectFilled(rect_min(chip), rect_max(chip), dark ? IM_COL32(255, 255, 255, a) : IM_COL32(0, 0, 0, a), 2);
    }
    centred_text(draw, {chip.x + chip.width / 2, chip.y + chip.height / 2}, app::kAspectPresets[j].label, 13,
                 entry(selected ? ui::kStrongText : ui::kMutedText));
  }
  const app::PointRect& b = layout.record_button;
  draw->AddRectFilled(rect_min(b), rect_max(b), entry(holds(b, hover) ? ui::kAccentLight : ui::kAccent), 2);
  const float middle = b.y + b.height / 2;
  const ImU32 on_accent = entry(kTextOnAccent);
  draw->AddCircleFilled({b.x + 20, middle}, 6, on_accent);
  const ui::FontAtSize at = ui::font_at_size(14);
  const float text_height = ui::text_size("Record window", 14).y;
  draw->AddText(at.font, at.size, {b.x + 34, middle - text_height / 2}, on_accent, "Record window");
}

void paint_selection(ImDrawList* draw, ImVec2 size, const app::WindowOverlayFrame& frame,
                     const app::WindowSelection& selection, const std::optional<app::PointPos>& hover) {
  if (!frame.layout) {
    dim_all(draw, size);
    text_pill(draw, {size.x / 2 - 200, 60 - 20, 400, 40}, 10, kHint, 14);
    return;
  }
  const app::WindowOverlayLayout& layout = *frame.layout;
  const app::PointRect& h = layout.highlight;
  dim_around(draw, size, h);
  draw->AddRectFilled(rect_min(h), rect_max(h), entry_at(ui::kAccent, 0.16f), 8);
  outline_outside(draw, h, entry(ui::kAccent), 3, 8);
  text_pill(draw, layout.label, 7, layout.label_text, 13);
  paint_bar(draw, layout, selection, hover);
  if (layout.error_pill && selection.error) text_pill(draw, *layout.error_pill, 7, *selection.error, 13);
}

}  // namespace

app::OverlayAnswer window_selection_overlay(ImDrawList* draw, ImVec2 size, app::PointPos origin,
                                            const ExtraWindowInput& input, app::WindowSelect& overlay) {
  const app::WindowOverlayInput in = window_input(input);
  const app::WindowOverlayFrame frame = app::window_selection_step(overlay.selection, in, origin, {size.x, size.y});
  paint_selection(draw, size, frame, overlay.selection, in.hover);
  return frame.answer;
}

}  // namespace kr::studio
