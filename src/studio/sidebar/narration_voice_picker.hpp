#pragma once
// The narration voice picker: the engine ("On this computer" or
// "ElevenLabs"), then that engine's voices as chips under "Male" and
// "Female", and optionally the user's own voices. It changes no project
// data: the caller stores the voice it returns. What it remembers (the last
// engine click, a pending own-voice deletion and its failure) lives in the
// toolkit's memory and is never saved.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/voices/my_voice.hpp"
#include "speech/cloud_voices.hpp"

namespace kr::studio {

struct VoicePicker {
  // Keeps the remembered engine of one picker apart from another's.
  std::string_view salt;
  std::string_view current;
  // An engine click returns that engine's first voice at once; otherwise it
  // returns none and the next frame lists the engine's voices.
  bool switch_on_engine_change = true;
  // "Yours": the own voices under the local engine (with their deletion).
  bool show_own_voices = false;
  // The narration language (none: English): which cloud voices are offered.
  std::optional<std::string> language;
};

// One frame of the picker; the voice clicked in it, if any.
std::optional<std::string> narration_voice_picker(
    const VoicePicker& picker, const speech::CloudVoiceCatalogue& catalogue = speech::process_cloud_voices());

// Under a list of own voices after a delete request: the confirmation (the
// own-voice panel's), whose failure then stays under the list until the next
// voice action. True while it shows.
bool confirm_delete_own_voice(const std::vector<library::MyVoice>& voices);

// "Yours" and one chip for the voice (`id`, `label`), selected when `current`
// is exactly `id`; a click on the unselected chip gives `id`.
std::optional<std::string> my_voice_choice_row(std::string_view id, std::string_view label, std::string_view current);

// The voice list of a take read from a script: the picker (no switch on an
// engine change, own voices shown, the cloud voices of `language`),
// disabled unless `enabled`. A chosen voice replaces `pending` with (voice,
// `note`).
void revoice_voice_list(bool enabled, std::string_view salt, std::string_view current,
                        const std::optional<std::string>& language,
                        std::optional<std::pair<std::string, std::string>>& pending, std::string_view note,
                        const speech::CloudVoiceCatalogue& catalogue = speech::process_cloud_voices());

}  // namespace kr::studio
