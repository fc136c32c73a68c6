#pragma once
// The enhance controls of the voice-over panel: the picker of Clean up or
// Re-voice (and the voice), and the button that starts the enhancement. The
// panel keeps the mode and the chosen voice; the running job lives in the
// editor state.

#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "library/voices/voice_backend.hpp"
#include "speech/cloud_voices.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Clean up / Re-voice; for Re-voice the catalogue's voices as chips under
// "Male" and "Female", and under "Yours" the studio voice when there is one.
// Disabled unless `enabled`.
void enhance_voice_picker(bool enabled, bool& revoice, ImU32 label_colour, std::string& chosen_voice,
                          const speech::CloudVoiceCatalogue& catalogue = speech::process_cloud_voices());

// The memory id under which the panel keeps the mode of the take
// `voice_over_id`.
ImGuiID enhance_mode_id(std::string_view voice_over_id);

struct EnhanceButton {
  std::optional<std::string> voice;  // none: Clean up
  bool already = false;              // the take already sounds like this
  std::string label;
  std::string voice_over_id;
  bool enabled = true;
};

// The section's main button; disabled it says why on hover ("This take
// already sounds like this", or "ElevenLabs is working on a voice-over").
// A click starts the job (`app::start_enhance`); true when it started.
bool enhance_button(const EnhanceButton& button, app::EditorState& editor,
                    const library::VoiceBackend& backend = library::process_voice_backend());

}  // namespace kr::studio
