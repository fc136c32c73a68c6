#include "studio/menu_parts.hpp"

#include <cmath>

#include <imgui_internal.h>

#include "ui/hit_area.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {

ui::Response sense_area(ImGuiID id, ImVec2 min, ImVec2 max) {
  const ui::HitResponse hit = ui::hit_area(id, min, max, ui::HitOrder::FirstMade);
  ui::Response response;
  response.id = id;
  response.min = min;
  response.max = max;
  response.hovered = hit.hovered;
  response.clicked = hit.clicked;
  return response;
}

void draw_text(ImDrawList* painter, ImVec2 at, float points, ImU32 colour, std::string_view text, float wrap_width) {
  const ui::FontAtSize font = ui::font_at_size(points);
  painter->AddText(font.font, font.size, at, colour, text.data(), text.data() + text.size(), wrap_width);
}

int text_line_count(float points, std::string_view text, float wrap_width) {
  if (text.empty()) return 0;
  const ui::FontAtSize font = ui::font_at_size(points);
  const ImVec2 size = ui::text_size(text, points, wrap_width);
  return static_cast<int>(std::lround(size.y / font.size));
}

}  // namespace kr::studio
