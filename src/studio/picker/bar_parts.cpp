#include "studio/picker/bar_parts.hpp"

#include <imgui_internal.h>

#include "app/picker/picker_layout.hpp"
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

}  // namespace

void BarRow::place(float height) const { ImGui::SetCursorScreenPos({x_, centre_y_ - height / 2}); }

void BarRow::advance() { x_ = ImGui::GetItemRectMax().x + app::kBarItemSpacing; }

bool bar_menu(const char* id, const ui::Response& button, MenuSide side, const std::function<void()>& body) {
  toggle_on_click(ImGui::GetID(id), id, button);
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
    ImGui::EndPopup();
  }
  return ImGui::IsPopupOpen(id);
}

bool plain_bar_menu(const char* id, const ui::Response& button, const std::function<void()>& body) {
  toggle_on_click(ImGui::GetID(id), id, button);
  if (ImGui::BeginPopup(id)) {
    body();
    ImGui::EndPopup();
  }
  return ImGui::IsPopupOpen(id);
}

bool any_menu_open() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId); }

}  // namespace kr::studio
