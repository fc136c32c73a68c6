#include "studio/timeline/lane_box.hpp"

#include <algorithm>

#include "ui/progress.hpp"

namespace kr::studio {

void paint_lane_item_box(ImDrawList* painter, ImVec2 min, ImVec2 max, ImU32 colour, bool selected, float radius) {
  const float stroke = selected ? 2.0f : 1.0f;
  painter->AddRectFilled(min, max, ui::scaled_colour(colour, selected ? 0.42f : 0.26f), radius);
  // ImGui centres a stroke on its path; half a width in keeps it inside.
  const float in = stroke / 2;
  painter->AddRect({min.x + in, min.y + in}, {max.x - in, max.y - in},
                   selected ? colour : ui::scaled_colour(colour, 0.75f), std::max(radius - in, 0.0f), ImDrawFlags_None, stroke);
}

}  // namespace kr::studio
