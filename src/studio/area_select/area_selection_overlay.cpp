#include "studio/area_select/area_selection_overlay.hpp"

#include "app/overlays/area_selection.hpp"
#include "studio/area_select/overlay_paint.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {

namespace {

constexpr const char* kHint = "Drag to select the area to record \u00B7 Esc to cancel";

app::AreaOverlayInput area_input(const ExtraWindowInput& in) {
  app::AreaOverlayInput input;
  input.pointer = {in.pointer.x, in.pointer.y};
  if (in.pressed) input.press = app::PointPos{in.press_point.x, in.press_point.y};
  input.button_down = in.button_down;
  input.released = in.released;
  input.escape = in.escape;
  return input;
}

void paint_area(ImDrawList* draw, ImVec2 size, const app::AreaDrag& drag) {
  if (!drag.rect) {
    dim_all(draw, size);
    text_pill(draw, {size.x / 2 - 210, 60 - 20, 420, 40}, 10, kHint, 14);
    return;
  }
  const app::PointRect& s = *drag.rect;
  dim_around(draw, size, s);
  outline_outside(draw, s, ui::kWhite, 2, 0);
  text_pill(draw, {s.x + s.width / 2 - 60, s.y + s.height + 22 - 13, 120, 26}, 7, app::area_size_label(s), 13);
}

}  // namespace

app::OverlayAnswer area_selection_overlay(ImDrawList* draw, ImVec2 size, app::PointPos origin,
                                          const ExtraWindowInput& input, app::AreaSelect& overlay) {
  const app::OverlayAnswer answer =
      app::area_selection_step(overlay.drag, {size.x, size.y}, origin, area_input(input));
  paint_area(draw, size, overlay.drag);
  return answer;
}

}  // namespace kr::studio
