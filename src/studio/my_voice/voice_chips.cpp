#include "studio/my_voice/voice_chips.hpp"

#include <imgui.h>

#include "ui/chip_row.hpp"

namespace kr::studio {

MyVoiceChipClicks my_voice_chip_row(const MyVoiceChips& row) {
  ImGui::BeginDisabled(!row.enabled);
  ui::ChipRowInput input;
  input.labels = row.labels;
  input.selected = row.selected;
  input.width_limit = ui::chip_width_limit();
  input.deletable = true;
  const ui::ChipRowResult result = ui::chip_row_with_add(input, row.job_running || row.form_open);
  ImGui::EndDisabled();
  if (result.add && row.add != nullptr) *row.add = true;
  return {result.clicked, result.deleted};
}

}  // namespace kr::studio
