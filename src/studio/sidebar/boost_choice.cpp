#include "studio/sidebar/boost_choice.hpp"

#include <string_view>

#include <imgui.h>

#include "ui/widgets_form.hpp"
#include "app/sidebar/inspector_rules.hpp"

namespace kr::studio {

std::optional<double> boost_choice(double boost_db) {
  static constexpr std::string_view kLabels[] = {"Off", "+6 dB", "+12 dB", "+18 dB"};
  ui::field_label("Boost");
  ImGui::PushID("boost");
  const std::optional<std::size_t> picked = ui::chip_choice(app::boost_choice_index(boost_db), kLabels);
  ImGui::PopID();
  ui::hint_text(
      "Raises this clip only, with a limiter so loud words do not clip; other clips keep their own level. Try +6 dB "
      "first; the volume slider is for fine tuning. Applied in preview and export.");
  if (!picked) return std::nullopt;
  return app::kBoostChoices[*picked];
}

}  // namespace kr::studio
