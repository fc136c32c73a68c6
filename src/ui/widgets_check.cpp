#include "ui/widgets_check.hpp"

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "ui/picker_widgets.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::ui {

using detail::id_of;
using detail::sense_rect;

namespace {

// While a submenu of the current menu is open it holds the keyboard focus,
// and the toolkit lets the pointer hover only its own rows there: the rows of
// the menu around it would neither light up nor take a click, and the
// submenu would stay open over them. The toolkit's own menu rows see their
// menu as focused while they sense the pointer; these rows do the same.
Response sense_menu_row(ImGuiID id, ImVec2 size) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* focused = g.NavWindow;
  const bool submenu_open = focused != nullptr && focused != g.CurrentWindow &&
                            (focused->Flags & ImGuiWindowFlags_ChildMenu) != 0 &&
                            focused->ParentWindow == g.CurrentWindow;
  if (submenu_open) g.NavWindow = g.CurrentWindow;
  const Response r = sense_rect(id, size);
  if (submenu_open) g.NavWindow = focused;
  return r;
}

// Where the rows after each open submenu row start, innermost last.
std::vector<float>& submenu_row_ends() {
  static std::vector<float> ends;
  return ends;
}

}  // namespace

Response check_menu_item(bool checked, std::string_view label) {
  const WidgetColours c = widget_colours();
  const bool enabled = detail::layout_enabled();
  const FontAtSize font = font_at_size(14);
  const float label_width =
      font.font->CalcTextSizeA(font.size, FLT_MAX, 0, label.data(), label.data() + label.size()).x;
  const float width = std::max(label_width + 44, ImGui::GetContentRegionAvail().x);
  const Response r = sense_menu_row(id_of(label), {width, kMinInteractiveHeight});
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float cy = (r.min.y + r.max.y) * 0.5f;
  const MenuSelectionLook* selection = menu_selection_look();
  if (checked && enabled && selection != nullptr) {
    // The current choice in a menu look: its selection fill and outline.
    list->AddRectFilled(r.min, r.max, selection->fill, 2);
    list->AddRect({r.min.x + 0.5f, r.min.y + 0.5f}, {r.max.x - 0.5f, r.max.y - 0.5f}, selection->outline, 2, 0, 1);
  }
  if (enabled && r.hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    list->AddRectFilled(r.min, r.max, c.surface2, 2);
  }
  if (checked) {
    ImVec2 min;
    ImVec2 max;
    icon_square({r.min.x + 15, cy}, 12, min, max);
    paint_icon(list, min, max, IconKind::Check, enabled ? c.accent : c.faint_text);
  }
  list->AddText(font.font, font.size, {r.min.x + 30, cy - font.size * 0.5f},
                enabled ? c.text : c.faint_text, label.data(), label.data() + label.size());
  return r;
}

Response check_menu_item_string(bool checked, std::string label) {
  return check_menu_item(checked, label);
}

Response check_menu_item_ref(bool checked, const std::string& label) {
  return check_menu_item(checked, label);
}

Response menu_row(std::string_view label, bool enabled, std::string_view hover_text) {
  ImGui::BeginDisabled(!enabled);
  Response r = check_menu_item(false, label);
  ImGui::EndDisabled();
  if (!enabled) r.clicked = false;
  r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  detail::attach_hover_text(r, hover_text);
  return r;
}

bool begin_submenu_row(std::string_view label) {
  const WidgetColours c = widget_colours();
  const FontAtSize font = font_at_size(14);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The toolkit's row is one text line high with the item spacing around it;
  // more spacing makes it as high as a check row (its gaps included).
  const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
  const float grow = std::max(kMinInteractiveHeight - ImGui::GetFontSize(), 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {spacing.x, spacing.y + grow});
  ImGui::SetCursorScreenPos({at.x, at.y + grow / 2});
  const std::string id = "##" + std::string(label);
  const float label_width =
      font.font->CalcTextSizeA(font.size, FLT_MAX, 0, label.data(), label.data() + label.size()).x;
  reserve_content_width(label_width + 44 + ImGui::GetFontSize());
  const bool open = ImGui::BeginMenu(id.c_str());
  ImGui::PopStyleVar();
  // Drawn into the menu holding the row (the submenu, when open, is a
  // window of its own). The next row starts where it would after a check
  // row: set at once, or once the open submenu has ended.
  ImGuiWindow* menu = open ? ImGui::GetCurrentWindow()->ParentWindow : ImGui::GetCurrentWindow();
  menu->DrawList->AddText(font.font, font.size, {at.x + 30, at.y + kMinInteractiveHeight / 2 - font.size * 0.5f}, c.text, label.data(),
                          label.data() + label.size());
  const float next_y = at.y + kMinInteractiveHeight + spacing.y;
  if (open) {
    submenu_row_ends().push_back(next_y);
  } else {
    menu->DC.CursorPos.y = next_y;
  }
  return open;
}

void end_submenu_row() {
  ImGui::EndMenu();
  if (submenu_row_ends().empty()) return;
  ImGui::GetCurrentWindow()->DC.CursorPos.y = submenu_row_ends().back();
  submenu_row_ends().pop_back();
}

Response round_checkbox(bool& value, std::string_view label) {
  const WidgetColours c = widget_colours();
  const bool enabled = detail::layout_enabled();
  const float wrap = std::max(ImGui::GetContentRegionAvail().x - 16 - 8, 1.0f);
  ImFont* font = ImGui::GetFont();
  const float font_size = ImGui::GetFontSize();
  const ImVec2 text =
      font->CalcTextSizeA(font_size, FLT_MAX, wrap, label.data(), label.data() + label.size());
  ImGui::PushID(&value);
  Response r = sense_rect(id_of("round-checkbox"), {text.x + 24, std::max(text.y, 16.0f) + 4});
  ImGui::PopID();
  const bool hovered = r.hovered && enabled;
  if (r.clicked) {
    value = !value;
    r.changed = true;
  }
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 centre{r.min.x + 8, r.min.y + 2 + std::min(text.y, 20.0f) * 0.5f};
  if (value) {
    list->AddCircleFilled(centre, 8, hovered ? c.accent_lighter : c.accent);
  } else {
    list->AddCircle(centre, 7.25f, hovered ? c.muted_text : c.faint_text, 0, 1.5f);
  }
  list->AddText(font, font_size, {r.min.x + 24, r.min.y + 2}, c.text, label.data(),
                label.data() + label.size(), wrap);
  return r;
}

}  // namespace kr::ui
