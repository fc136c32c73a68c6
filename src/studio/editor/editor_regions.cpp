// The sidebar and canvas regions of the editor (the header and the main view
// have files of their own). The sidebar: the tab strip and, beside it, the
// rounded card that holds the chosen section (the agent panel, or the
// sidebar host's inspectors and the section's body). The canvas: the
// picture and its tool bars.

#include <imgui.h>

#include <algorithm>

#include "studio/agent/agent_panel_view.hpp"
#include "studio/editor/editor_canvas.hpp"
#include "studio/editor/editor_regions.hpp"
#include "studio/editor/sidebar_tab_strip.hpp"
#include "studio/shell_paint.hpp"
#include "ui/theme.hpp"

namespace kr::studio {
namespace {

constexpr float kCardRadius = 14;
constexpr float kCardInsetX = 18;
constexpr float kCardInsetY = 10;
// Content may run this far into the card's side insets before it is clipped.
constexpr float kCardClipInsetX = 6;
constexpr float kStripWidth = 44;

}  // namespace

void editor_sidebar(app::EditorState& editor, const app::PointRect&) {
  constexpr ImGuiWindowFlags kPlain =
      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 available = ImGui::GetContentRegionAvail();

  ImGui::BeginChild("##sidebar-tabs", {kStripWidth, available.y}, false, kPlain);
  sidebar_tab_strip(editor.sidebar_section);
  ImGui::EndChild();

  const ImVec2 card_min{origin.x + kStripWidth + ImGui::GetStyle().ItemSpacing.x, origin.y};
  const ImVec2 card_max{origin.x + available.x, origin.y + available.y};
  if (card_max.x - card_min.x <= 2 * kCardInsetX || card_max.y - card_min.y <= 2 * kCardInsetY) return;
  ImDrawList* painter = ImGui::GetWindowDrawList();
  painter->AddRectFilled(card_min, card_max, palette_u32(ui::kSurface1), kCardRadius);
  painter->AddRect(card_min, card_max, palette_u32(ui::kSurface4), kCardRadius, 0, 1);

  const ImVec2 parent_clip_min = painter->GetClipRectMin();
  const ImVec2 parent_clip_max = painter->GetClipRectMax();
  ImGui::SetCursorScreenPos({card_min.x + kCardInsetX, card_min.y + kCardInsetY});
  const ImVec2 inner{card_max.x - card_min.x - 2 * kCardInsetX, card_max.y - card_min.y - 2 * kCardInsetY};
  ImGui::BeginChild("##sidebar-card", inner, false, kPlain);
  // The content's clip: the card less 6 points each side (wider than the
  // child's own), within the parent's clip.
  ImGui::PushClipRect(
      {std::max(card_min.x + kCardClipInsetX, parent_clip_min.x), std::max(card_min.y, parent_clip_min.y)},
      {std::min(card_max.x - kCardClipInsetX, parent_clip_max.x), std::min(card_max.y, parent_clip_max.y)}, false);
  show_agent_panel(editor, editor.sidebar_section);
  ImGui::PopClipRect();
  ImGui::EndChild();
}

void editor_canvas_region(app::App&, app::EditorState& editor, const app::PointRect& region) {
  editor_canvas(editor, region);
}

}  // namespace kr::studio
