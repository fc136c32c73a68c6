#include "studio/sidebar/audio_link_row.hpp"

#include <imgui.h>

#include "studio/sidebar/input_strip.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {

bool audio_link_row(bool enabled, std::string& link_text) {
  InputStrip strip(38);
  strip.next(32);
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ui::secondary_button("Import").clicked;
  ImGui::EndDisabled();
  const bool entered = strip.field(link_text, kAudioLinkHint);
  return clicked || (entered && enabled);
}

}  // namespace kr::studio
