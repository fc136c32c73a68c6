#include "studio/sidebar/device_menu_body.hpp"

#include <algorithm>

#include <imgui.h>

namespace kr::studio {

namespace {

constexpr float kMinimumWidth = 260;

}  // namespace

void device_menu_body(const DeviceMenuOutlines& outlines, float width, app::EditorState& editor) {
  const ui::MenuStyle style = ui::apply_menu_style(ui::menu_colours());
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_Border, outlines.widget);
  ui::reserve_content_width(std::max(width, kMinimumWidth));
  capture_device_menu(editor);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
}

}  // namespace kr::studio
