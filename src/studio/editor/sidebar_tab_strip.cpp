#include "studio/editor/sidebar_tab_strip.hpp"

#include <imgui.h>

#include "studio/shell_paint.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {

std::string sidebar_tab_hover(const SidebarTab& tab) {
  return tab.shortcut ? platform::with_shortcut(tab.label, *tab.shortcut) : std::string(tab.label);
}

void sidebar_tab_strip(app::SidebarSection& section) {
  vertical_space(8);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 6});
  for (const SidebarTab& tab : kSidebarTabs) {
    if (ui::tool_button(tab.icon, section == tab.section, sidebar_tab_hover(tab),
                        ui::HoverPlace::LeftOfControl).clicked) section = tab.section;
  }
  ImGui::PopStyleVar();
}

}  // namespace kr::studio
