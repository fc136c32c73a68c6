#include "studio/sidebar/sidebar_host.hpp"

#include <imgui.h>

#include "ui/widgets_form.hpp"
#include "studio/sidebar/audio_clip_inspector.hpp"
#include "studio/sidebar/cut_inspector.hpp"
#include "studio/sidebar/inspector_rows.hpp"
#include "studio/sidebar/mask_inspector.hpp"
#include "studio/sidebar/narration_panel.hpp"
#include "studio/sidebar/voice_over_clip_inspector.hpp"
#include "app/narration/narration_panel_rules.hpp"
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

// The tabs' own bodies are not drawn here yet: the tab's name stands in.
void tab_body(app::EditorState& editor, app::SidebarSection tab) {
  if (tab == app::SidebarSection::Agent) return;
  if (tab == app::SidebarSection::Narration) return narration_panel(editor);
  muted_line(app::sidebar_section_key(tab));
}

}  // namespace

void sidebar_host(app::EditorState& editor, app::SidebarSection tab) {
  // Until the editor frame drains the narration job itself, the sidebar does.
  app::poll_narration(editor);
  section_space(8);
  inspector_section(editor.selected_zoom.has_value(), [&] { zoom_inspector(editor); });
  inspector_section(editor.selected_mask.has_value(), [&] { mask_inspector(editor); });
  // The layer item's inspector is drawn by the layer panel once it exists.
  inspector_section(editor.selected_layer_item.has_value(), [] {});
  inspector_section(editor.selected_cut.has_value(), [&] { cut_inspector(editor); });
  inspector_section(editor.selected_audio_clip.has_value(), [&] { audio_clip_inspector(editor); });
  inspector_section(editor.selected_voice_over.has_value(), [&] { voice_over_clip_inspector(editor); });
  tab_body(editor, tab);
  section_space(24);
}

}  // namespace kr::studio
