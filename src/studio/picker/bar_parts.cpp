#include "studio/picker/bar_parts.hpp"

#include <SDL.h>
#include <imgui_internal.h>

#include "app/picker/picker_layout.hpp"
#include "studio/shell_paint.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio {
namespace {

constexpr float kMenuRounding = 10;
constexpr float kMenuMargin = 6;

// Opens or closes the pop-up on a click of `button`.
void toggle_on_click(ImGuiID popup, const char* id, const ui::Response& button) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  if (button.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    storage->SetBool(popup, ImGui::IsPopupOpen(id));
  }
  if (!button.clicked) return;
  if (storage->GetBool(popup, false)) {
    storage->SetBool(popup, false);  // the press closed it already
    return;
  }
  ImGui::OpenPopup(id);
}

// A click outside the program (on the desktop, another window) takes the
// keyboard focus from its windows; an open menu then closes, as it does on a
// click beside it inside the window. Only once the program had the focus
// while the menu was open: a click on a bar without the focus opens its menu
// before the window takes the focus.
void close_when_the_focus_leaves(const char* id) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID popup = ImGui::GetID(id);
  const ImGuiID had_focus = ImHashStr("menu-had-focus", 0, popup);
  if (!ImGui::IsPopupOpen(id)) {
    storage->SetBool(had_focus, false);
    return;
  }
  const bool focused = SDL_GetKeyboardFocus() != nullptr;
  if (focused) {
    storage->SetBool(had_focus, true);
    return;
  }
  if (!storage->GetBool(had_focus, false)) return;
  storage->SetBool(had_focus, false);
  for (int level = 0; level < g.OpenPopupStack.Size; ++level) {
    if (g.OpenPopupStack[level].PopupId != popup) continue;
    ImGui::ClosePopupToLevel(level, false);
    return;
  }
}

}  // namespace

void BarRow::place(float height) const { ImGui::SetCursorScreenPos({x_, centre_y_ - height / 2}); }

void BarRow::advance() { x_ = ImGui::GetItemRectMax().x + app::kBarItemSpacing; }

bool bar_menu(const char* id, const ui::Response& button, MenuSide side, const std::function<void()>& body) {
  toggle_on_click(ImGui::GetID(id), id, button);
  close_when_the_focus_leaves(id);
  const ImVec2 corner = side == MenuSide::Left ? button.min : ImVec2{button.max.x, button.min.y};
  ImGui::SetNextWindowPos(corner, ImGuiCond_Always, {side == MenuSide::Left ? 0.0f : 1.0f, 1.0f});
  ImGui::PushStyleColor(ImGuiCol_PopupBg, ui::to_imgui_u32(ui::palette_colour(ui::kTranslucent2)));
  ImGui::PushStyleColor(ImGuiCol_Border, ui::to_imgui_u32(ui::palette_colour(ui::kTranslucent3)));
  ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, kMenuRounding);
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {kMenuMargin, kMenuMargin});
  const bool open = ImGui::BeginPopup(id, ImGuiWindowFlags_NoMove);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(2);
  if (open) {
    body();
    if (escape_pressed()) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  return ImGui::IsPopupOpen(id);
}

bool plain_bar_menu(const char* id, const ui::Response& button, const std::function<void()>& body) {
  toggle_on_click(ImGui::GetID(id), id, button);
  close_when_the_focus_leaves(id);
  if (ImGui::BeginPopup(id)) {
    body();
    if (escape_pressed()) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  return ImGui::IsPopupOpen(id);
}

bool any_menu_open() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId); }

}  // namespace kr::studio
