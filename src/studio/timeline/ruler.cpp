#include "studio/timeline/ruler.hpp"

#include <algorithm>
#include <cfloat>

#include "app/timeline/ruler_marks.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

constexpr ImU32 kSnapGuideColour = IM_COL32(0xff, 0xd1, 0x5c, 0xff);
constexpr float kLabelPoints = 13;
constexpr float kHalfStepShade = 0.6f;

bool within(const TimelineRect& panel, float x) { return x >= panel.left && x <= panel.right; }

}  // namespace

void paint_timeline_ruler(ImDrawList* painter, const TimelineRect& panel, const app::TimelineScale& scale,
                          const app::TimelineAxis& axis, double output_end_ms) {
  const ImU32 colour = ui::to_imgui_u32(ui::current_palette()[ui::kRulerText]);
  const ImU32 half_colour = ui::scaled_colour(colour, kHalfStepShade);
  const ui::FontAtSize font = ui::font_at_size(kLabelPoints);
  for (const app::RulerMark& mark : app::ruler_marks(scale, axis, output_end_ms, panel.left, panel.right)) {
    switch (mark.kind) {
      case app::RulerMark::Kind::Label: {
        // A label is never cut by the panel's edges: one whose tick is in
        // view moves inside them, one whose tick is not is left out.
        const float left = std::max(panel.left, painter->GetClipRectMin().x);
        const float right = std::min(panel.right, painter->GetClipRectMax().x);
        if (mark.x < left || mark.x > right) break;
        const ImVec2 size = font.font->CalcTextSizeA(font.size, FLT_MAX, 0, mark.text.c_str());
        const float x = std::clamp(mark.x - size.x / 2, left, std::max(left, right - size.x));
        painter->AddText(font.font, font.size, {x, panel.top + 8 - size.y / 2}, colour, mark.text.c_str());
        break;
      }
      case app::RulerMark::Kind::Dot:
        painter->AddCircleFilled({mark.x, panel.top + 23}, 2, colour);
        break;
      case app::RulerMark::Kind::HalfDot:
        painter->AddCircleFilled({mark.x, panel.top + 23}, 2, half_colour);
        break;
    }
  }
}

void paint_snap_guide(ImDrawList* painter, const TimelineRect& panel, const app::SnapGuide& guide) {
  if (!guide.active || !within(panel, guide.x)) return;
  painter->AddLine({guide.x, panel.top + 26}, {guide.x, panel.bottom}, kSnapGuideColour, 1);
}

void paint_playhead(ImDrawList* painter, const TimelineRect& panel, const app::TimelineScale& scale,
                    const app::TimelineAxis& axis, double playhead_ms) {
  const float x = app::axis_x(scale, app::axis_ms_from_output(axis, playhead_ms));
  if (!within(panel, x)) return;
  const ImU32 colour = ui::to_imgui_u32(ui::current_palette()[ui::kPlayhead]);
  painter->AddLine({x, panel.top + 24}, {x, panel.bottom}, colour, 2);
  painter->AddTriangleFilled({x - 6, panel.top + 16}, {x + 6, panel.top + 16}, {x, panel.top + 25}, colour);
}

}  // namespace kr::studio
