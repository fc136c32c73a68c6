#include "studio/sidebar/narration_status_row.hpp"

#include <imgui.h>

#include "app/narration/narration_panel_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/sidebar/job_status_line.hpp"
#include "ui/progress.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {

void narration_job_status_row(app::EditorState& editor) {
  const std::optional<std::string> text = app::narration_status_text(editor.narration);
  if (!text) return;
  const std::optional<float> bar = app::narration_status_bar(editor.narration);
  ImGui::PushID("narration-status");
  ImGui::Dummy({0, 4});
  job_status_line(*text, !bar.has_value());
  if (bar) ui::progress_bar_row(*bar, ui::widget_colours().accent);
  if (ui::secondary_button("Cancel").clicked) library::cancel_narration_job(editor.narration);
  ImGui::PopID();
}

}  // namespace kr::studio
