#include "studio/timeline/lane_drawing.hpp"

#include <algorithm>

#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {

ImU32 palette_colour(std::size_t entry) { return ui::to_imgui_u32(ui::current_palette()[entry]); }

void paint_lane_text(ImDrawList* painter, std::string_view text, float points, float left, float centre_y,
                     ImU32 colour, ImVec2 clip_min, ImVec2 clip_max) {
  if (clip_max.x <= clip_min.x || clip_max.y <= clip_min.y) return;
  const ui::FontAtSize font = ui::font_at_size(points);
  const float height = ui::text_size(text, points).y;
  const ImVec4 clip{clip_min.x, clip_min.y, clip_max.x, clip_max.y};
  painter->AddText(font.font, font.size, {left, centre_y - height / 2}, colour, text.data(), text.data() + text.size(),
                   0, &clip);
}

double lanes_time_at_x(const AudioLanesView& view, float x) {
  return app::timeline_time_at_x(view.scale, *view.axis, x);
}

}  // namespace kr::studio
