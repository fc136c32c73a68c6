#include "ui/menu_slot.hpp"

#include <imgui.h>

#include "ui/theme_style.hpp"

namespace kr::ui {

bool menu_slot(const char* popup_id, bool& open_requested, const std::function<void()>& body) {
  if (open_requested) {
    ImGui::OpenPopup(popup_id);
    open_requested = false;
  }
  // Menus keep the program's 8-point margin inside each edge (the toolkit
  // takes its window padding for pop-ups when they begin).
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {kMenuMarginPoints, kMenuMarginPoints});
  const bool open = ImGui::BeginPopup(popup_id);
  ImGui::PopStyleVar();
  if (!open) return false;
  body();
  ImGui::EndPopup();
  return true;
}

}  // namespace kr::ui
