#include "ui/menu_slot.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::ui {

ImVec2 menu_position(ImVec2 pointer, ImVec2 size, ImVec2 room_min, ImVec2 room_max) {
  float x = pointer.x;
  if (x + size.x > room_max.x) x = pointer.x - size.x;  // beside, on the left
  float y = pointer.y;
  if (y + size.y > room_max.y) y = room_max.y - size.y;  // as low as it fits
  return {std::max(x, room_min.x), std::max(y, room_min.y)};
}

bool menu_slot(const char* popup_id, bool& open_requested, const std::function<void()>& body) {
  // Where the menu was asked for and how big it was last frame, kept in the
  // window's storage under the pop-up's id.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID id = ImGui::GetID(popup_id);
  if (open_requested) {
    ImGui::OpenPopup(popup_id);
    open_requested = false;
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    storage->SetFloat(id + 1, pointer.x);
    storage->SetFloat(id + 2, pointer.y);
    storage->SetFloat(id + 3, 0);
    storage->SetFloat(id + 4, 0);
  }
  if (ImGui::IsPopupOpen(popup_id)) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 pad = ImGui::GetStyle().DisplaySafeAreaPadding;
    const ImVec2 room_min{viewport->WorkPos.x + pad.x, viewport->WorkPos.y + pad.y};
    const ImVec2 room_max{viewport->WorkPos.x + viewport->WorkSize.x - pad.x,
                          viewport->WorkPos.y + viewport->WorkSize.y - pad.y};
    const ImVec2 pointer{storage->GetFloat(id + 1), storage->GetFloat(id + 2)};
    const ImVec2 size{storage->GetFloat(id + 3), storage->GetFloat(id + 4)};
    ImGui::SetNextWindowPos(menu_position(pointer, size, room_min, room_max), ImGuiCond_Always);
  }
  // Menus keep the program's 8-point margin inside each edge (the toolkit
  // takes its window padding for pop-ups when they begin).
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {kMenuMarginPoints, kMenuMarginPoints});
  const bool open = ImGui::BeginPopup(popup_id);
  ImGui::PopStyleVar();
  if (!open) return false;
  body();
  // A menu learns its size in its first frames: while it changes, the next
  // frame comes at once and places the menu by it.
  const ImVec2 size = ImGui::GetWindowSize();
  if (size.x != storage->GetFloat(id + 3) || size.y != storage->GetFloat(id + 4)) request_repaint_after(0);
  storage->SetFloat(id + 3, size.x);
  storage->SetFloat(id + 4, size.y);
  ImGui::EndPopup();
  return true;
}

}  // namespace kr::ui
