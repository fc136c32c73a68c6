#include "ui/menu_slot.hpp"

#include <imgui.h>

namespace kr::ui {

bool menu_slot(const char* popup_id, bool& open_requested, const std::function<void()>& body) {
  if (open_requested) {
    ImGui::OpenPopup(popup_id);
    open_requested = false;
  }
  if (!ImGui::BeginPopup(popup_id)) return false;
  body();
  ImGui::EndPopup();
  return true;
}

}  // namespace kr::ui
