#pragma once
// The agent panel's tests draw it in a sidebar-sized child window of an
// editor open on a real package (app/testing/agent_run_test_support.hpp).

#include <imgui.h>

#include "app/testing/agent_run_test_support.hpp"
#include "studio/agent/agent_panel_view.hpp"

namespace kr::studio::testing {

using app::testing::answer_with_a_cut;

inline const ImVec2 kSidebarAt{10, 10};
inline const ImVec2 kSidebarSize{360, 640};

class AgentPanelFixture : public app::testing::AgentEditorFixture {
 public:
  // The panel in the sidebar, as the editor draws it.
  void draw() {
    ImGui::SetCursorScreenPos(kSidebarAt);
    ImGui::BeginChild("sidebar", kSidebarSize, false, ImGuiWindowFlags_NoScrollbar);
    show_agent_panel(editor(), app::SidebarSection::Agent);
    ImGui::EndChild();
  }
};

}  // namespace kr::studio::testing
