#include "studio/editor/preview_menus.hpp"

#include <algorithm>

#include <imgui.h>

#include "app/editor/crop_view_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/sidebar/capture_device_menu.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets_check.hpp"

namespace kr::studio {
namespace {

constexpr float kMicrophoneMenuWidth = 260;

}  // namespace

void preview_quality_menu(app::EditorState& editor) {
  ImGui::PushStyleColor(ImGuiCol_Text, ui::widget_colours().muted_text);
  ImGui::TextUnformatted("Preview quality");
  ImGui::PopStyleColor();
  if (ui::check_menu_item(!editor.preview_performance, "Full").clicked) app::choose_preview_quality(editor, false);
  if (ui::check_menu_item(editor.preview_performance, "Performance").clicked) {
    app::choose_preview_quality(editor, true);
  }
}

void voice_over_microphone_menu(const ui::MenuColours& colours, float width, app::EditorState& editor) {
  const ui::MenuStyle style = ui::apply_menu_style(colours);
  ui::reserve_content_width(std::max(width, kMicrophoneMenuWidth));
  capture_device_menu(editor);
}

}  // namespace kr::studio
