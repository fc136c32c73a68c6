#include "studio/masks/thirds_grid.hpp"

#include <array>

#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio {

namespace {

constexpr float kThirdsFactor = 0.35f;
constexpr float kOutlineWidth = 1.5f;
constexpr float kHandleHalf = 4.5f;
constexpr float kHandleRadius = 2;

}  // namespace

void paint_thirds_grid(ImDrawList* painter, ImVec2 min, ImVec2 max, ImU32 frame_colour, bool show_thirds) {
  const ImU32 text = ui::to_imgui_u32(ui::palette_colour(ui::kText));
  const float w = max.x - min.x;
  const float h = max.y - min.y;
  if (show_thirds) {
    const ImU32 line = ui::scaled_colour(text, kThirdsFactor);
    for (const float f : {1.0f / 3, 2.0f / 3}) {
      painter->AddLine({min.x + w * f, min.y}, {min.x + w * f, max.y}, line, 1);
      painter->AddLine({min.x, min.y + h * f}, {max.x, min.y + h * f}, line, 1);
    }
  }
  painter->AddRect(min, max, frame_colour, 0, ImDrawFlags_None, kOutlineWidth);
  const float cx = min.x + w / 2;
  const float cy = min.y + h / 2;
  const std::array<ImVec2, 8> handles = {{
      {min.x, min.y}, {cx, min.y}, {max.x, min.y}, {max.x, cy}, {max.x, max.y}, {cx, max.y}, {min.x, max.y},
      {min.x, cy},
  }};
  for (const ImVec2& c : handles) {
    const ImVec2 a{c.x - kHandleHalf, c.y - kHandleHalf};
    const ImVec2 b{c.x + kHandleHalf, c.y + kHandleHalf};
    painter->AddRectFilled(a, b, text, kHandleRadius);
    painter->AddRect(a, b, frame_colour, kHandleRadius, ImDrawFlags_None, 1);
  }
}

}  // namespace kr::studio
