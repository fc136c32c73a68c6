#include "studio/narration/transcription_rows.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include <imgui.h>

#include "speech/model_files.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {

void transcription_settings_rows(bool enabled, std::uint8_t& model, std::string& language) {
  static const std::array<std::string, 2> kLabels = {
      "Base (" + speech::megabytes_text(speech::whisper_model_bytes(speech::WhisperModelSize::Base)) + ")",
      "Small (" + speech::megabytes_text(speech::whisper_model_bytes(speech::WhisperModelSize::Small)) + ")"};
  static const std::array<std::string_view, 2> kModels = {kLabels[0], kLabels[1]};
  ImGui::BeginDisabled(!enabled);
  ui::field_label("AI model");
  const std::size_t selected = model == 1 ? 1 : 0;
  if (const auto picked = ui::segmented_choice(selected, kModels, {}, {})) model = static_cast<std::uint8_t>(*picked);
  ui::field_label("Language");
  ui::text_field(language, "Detect automatically (or en, de, fr …)");
  ImGui::EndDisabled();
}

}  // namespace kr::studio
