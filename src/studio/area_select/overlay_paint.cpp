#include "studio/area_select/overlay_paint.hpp"

#include "ui/widget_host.hpp"

namespace kr::studio {

void dim_around(ImDrawList* draw, ImVec2 size, const app::PointRect& hole) {
  const ImVec2 min = rect_min(hole), max = rect_max(hole);
  draw->AddRectFilled({0, 0}, {size.x, min.y}, kOverlayDim);
  draw->AddRectFilled({0, max.y}, {size.x, size.y}, kOverlayDim);
  draw->AddRectFilled({0, min.y}, {min.x, max.y}, kOverlayDim);
  draw->AddRectFilled({max.x, min.y}, {size.x, max.y}, kOverlayDim);
}

void dim_all(ImDrawList* draw, ImVec2 size) { draw->AddRectFilled({0, 0}, size, kOverlayDim); }

void centred_text(ImDrawList* draw, ImVec2 centre, std::string_view text, float points, ImU32 colour) {
  const ui::FontAtSize at = ui::font_at_size(points);
  const ImVec2 size = ui::text_size(text, points);
  draw->AddText(at.font, at.size, {centre.x - size.x / 2, centre.y - size.y / 2}, colour, text.data(),
                text.data() + text.size());
}

void text_pill(ImDrawList* draw, const app::PointRect& pill, float rounding, std::string_view text, float points) {
  draw->AddRectFilled(rect_min(pill), rect_max(pill), kOverlayPill, rounding);
  centred_text(draw, {pill.x + pill.width / 2, pill.y + pill.height / 2}, text, points, ui::kWhite);
}

void outline_outside(ImDrawList* draw, const app::PointRect& r, ImU32 colour, float thickness, float rounding) {
  const float half = thickness / 2;
  draw->AddRect({r.x - half, r.y - half}, {r.x + r.width + half, r.y + r.height + half}, colour, rounding + half, 0,
                thickness);
}

}  // namespace kr::studio
