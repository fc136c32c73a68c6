#include "studio/sidebar/sidebar_host.hpp"

#include <imgui.h>

#include "ui/widgets_form.hpp"
#include "app/sidebar/chapter_rules.hpp"
#include "app/layers/item_inspector_rules.hpp"
#include "studio/sidebar/layer_inspector.hpp"
#include "studio/sidebar/audio_clip_inspector.hpp"
#include "studio/sidebar/audio_panel.hpp"
#include "studio/sidebar/camera_layout_tab.hpp"
#include "studio/sidebar/camera_panel.hpp"
#include "studio/sidebar/captions_panel.hpp"
#include "studio/sidebar/chapters_tab.hpp"
#include "studio/sidebar/cursor_tab.hpp"
#include "studio/sidebar/device_frame_tab.hpp"
#include "studio/sidebar/motion_tabs.hpp"
#include "studio/sidebar/cut_inspector.hpp"
#include "studio/sidebar/general_panel.hpp"
#include "studio/sidebar/inspector_rows.hpp"
#include "studio/sidebar/mask_inspector.hpp"
#include "studio/sidebar/narration_panel.hpp"
#include "studio/sidebar/voice_over_clip_inspector.hpp"
#include "studio/sidebar/zoom_inspector.hpp"

namespace kr::studio {

namespace {

// Draws `section` when `selected`, closed off by space and a separator.
template <class Section>
void inspector_section(bool selected, Section&& section) {
  if (!selected) return;
  section();
  section_space(12);
  ImGui::Separator();
}

// The tab's body; tabs whose bodies are not drawn yet show their name.
void tab_body(app::EditorState& editor, app::SidebarSection tab) {
  using Tab = app::SidebarSection;
  // A chapter title edit left with its tab ends as its own undo step.
  if (tab != Tab::Chapters) app::commit_chapter_title_edit(editor);
  switch (tab) {
    case Tab::Agent: return;
    case Tab::General: return general_panel(editor);
    case Tab::Cursor: return cursor_tab(editor);
    case Tab::CameraLayout: return camera_layout_tab(editor);
    case Tab::Shortcuts: return shortcuts_tab(editor);
    case Tab::Animations: return animations_tab(editor);
    case Tab::Device: return device_frame_tab(editor);
    case Tab::Chapters: return chapters_tab(editor);
    case Tab::Narration: return narration_panel(editor);
    case Tab::Audio: return audio_panel(editor);
    case Tab::CameraStyle: return camera_panel(editor);
    case Tab::Captions: return captions_panel(editor);
    default: ui::hint_text(app::sidebar_section_key(tab));
  }
}

}  // namespace

void sidebar_host(app::EditorState& editor, app::SidebarSection tab) {
  section_space(8);
  inspector_section(editor.selected_zoom.has_value(), [&] { zoom_inspector(editor); });
  inspector_section(editor.selected_mask.has_value(), [&] { mask_inspector(editor); });
  // Typing in a title whose inspector is gone ends as its own undo step.
  if (!editor.selected_layer_item) app::commit_layer_text_edit(editor);
  inspector_section(editor.selected_layer_item.has_value(), [&] { layer_item_inspector(editor); });
  inspector_section(editor.selected_cut.has_value(), [&] { cut_inspector(editor); });
  inspector_section(editor.selected_audio_clip.has_value(), [&] { audio_clip_inspector(editor); });
  inspector_section(editor.selected_voice_over.has_value(), [&] { voice_over_clip_inspector(editor); });
  tab_body(editor, tab);
  section_space(24);
}

}  // namespace kr::studio
