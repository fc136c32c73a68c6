#include "studio/sidebar/job_status_line.hpp"

#include <imgui.h>

#include "ui/progress.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {

void job_status_line(std::string_view text, bool spinner) {
  if (spinner) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    constexpr float kSide = 16;
    ImGui::Dummy({kSide, kSide});
    ui::busy_spinner(ImGui::GetWindowDrawList(), {at.x + kSide / 2, at.y + kSide / 2}, kSide / 2 - 1,
                     ui::widget_colours().muted_text);
    ImGui::SameLine();
  }
  ui::hint_text(text);
}

}  // namespace kr::studio
