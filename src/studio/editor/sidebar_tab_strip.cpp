#include "studio/editor/sidebar_tab_strip.hpp"

#include <imgui.h>

#include "studio/shell_paint.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {

void sidebar_tab_strip(app::SidebarSection& section) {
  vertical_space(8);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 6});
  for (const SidebarTab& tab : kSidebarTabs) {
    if (ui::tool_button(tab.icon, section == tab.section, tab.label).clicked) section = tab.section;
  }
  ImGui::PopStyleVar();
}

}  // namespace kr::studio
