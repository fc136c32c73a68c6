#include "studio/sidebar/jamendo_search_row.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "studio/shell_paint.hpp"
#include "studio/sidebar/input_strip.hpp"
#include "ui/icons.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {
namespace {

constexpr float kButtonSide = 38;
constexpr float kIconSide = 16;

bool space_pressed() {
  const int index = ImGui::GetKeyIndex(ImGuiKey_Space);
  return index >= 0 && ImGui::IsKeyPressed(index, false);
}

// The square button, a tab stop of the keyboard. The toolkit presses a
// focused button with Space only once its focus highlight shows, which
// tabbing to an item does not turn on; Space and Enter are read here instead.
bool search_button() {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiID id = window->GetID("jamendo-search");
  const ImVec2 min = window->DC.CursorPos;
  const ImRect rect(min, {min.x + kButtonSide, min.y + kButtonSide});
  ImGui::ItemSize(rect.GetSize());
  if (!ImGui::ItemAdd(rect, id, nullptr, ImGuiItemFlags_Inputable)) return false;
  bool hovered = false;
  bool held = false;
  bool clicked = ImGui::ButtonBehavior(rect, id, &hovered, &held);
  const bool focused = g.NavId == id && g.NavWindow == window && g.ActiveId == 0;
  if (focused && (space_pressed() || enter_pressed())) clicked = true;

  const ui::WidgetColours c = ui::widget_colours();
  ImDrawList* list = window->DrawList;
  list->AddRectFilled(rect.Min, rect.Max, hovered ? c.surface3 : c.surface2, 4);
  list->AddRect(rect.Min, rect.Max, focused ? c.accent : c.surface4, 4, 0, 1);
  ImVec2 icon_min;
  ImVec2 icon_max;
  ui::icon_square(rect.GetCenter(), kIconSide, icon_min, icon_max);
  ui::paint_icon(list, icon_min, icon_max, ui::IconKind::Search, c.text);
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ui::detail::attach_hover_text({.hovered = hovered}, "Search");
  return clicked;
}

}  // namespace

bool jamendo_search_row(std::string& query) {
  InputStrip strip(kButtonSide);
  strip.next(kButtonSide);
  const bool clicked = search_button();
  const bool entered = strip.field(query, "Search Jamendo music");
  return clicked || entered;
}

}  // namespace kr::studio
