#include "studio/my_voice/studio_voice_buttons.hpp"

#include <imgui.h>

#include "speech/cloud_voices.hpp"
#include "studio/sidebar/job_status_line.hpp"
#include "ui/progress.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {

void studio_voice_working_note() { job_status_line("ElevenLabs is working on your studio voice\xE2\x80\xA6", true); }

bool studio_voice_actions(library::StudioVoiceJob& job, std::string& chosen_voice,
                          const library::VoiceBackend& backend) {
  bool changed = false;
  if (ui::primary_button("Use studio version").clicked) {
    changed = chosen_voice != speech::kClonedVoiceId;
    chosen_voice = std::string(speech::kClonedVoiceId);
  }
  ImGui::SameLine();
  const ui::Response remove = ui::secondary_button("Remove");
  ui::detail::attach_hover_text(remove, "Delete it at ElevenLabs; this voice stays on this computer");
  if (remove.clicked && !library::studio_voice_job_running(job)) library::start_studio_voice_remove(job, backend);
  return changed;
}

}  // namespace kr::studio
