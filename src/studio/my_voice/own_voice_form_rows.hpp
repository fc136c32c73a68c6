#pragma once
// The rows of the own-voice form: the script to read aloud, the recorder's
// Record/Stop button, one row of the recordings list with its tick, and the
// bottom row with "Make my voice" and "Cancel". Each draws at the cursor
// and works on the form's state (app/editor/panel_states.hpp).

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/editor/panel_states.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {

// The text the user reads for a sample.
extern const std::string_view kSampleScript;

// The script wrapped to the available width, 14-point text in `colour`.
void sample_script_text(ImU32 colour);

// "Stop" (plain) while recording, else "Record" (accent); `size` zero: the
// label's own size.
ui::Response record_stop_button(bool recording, ImVec2 size = {0, 0});

// A round tick with `label` (13 points; also its hover text), ticked while
// `chosen` holds `path`; a change ticks or unticks it there.
void recording_choice_row(std::vector<std::filesystem::path>& chosen, const std::filesystem::path& path,
                          std::string_view label);

// "Make my voice": disabled, with the reason on hover, unless making is
// allowed; a click starts the job unless one runs. True when it started.
bool make_my_voice_button(bool allowed, bool recording, double chosen_ms, app::MyVoiceState& form);

// One row of the recordings list.
struct TakeRow {
  bool recorded_here = false;  // a take of this form (dropped files are not)
  bool recording = false;      // a take is being recorded
  // Filled with the row's sample when "Throw this recording away" is
  // clicked; the form acts on it after the list.
  std::optional<app::VoiceSample>* throw_away = nullptr;
  const app::VoiceSample* sample = nullptr;
  std::vector<std::filesystem::path>* chosen = nullptr;
  std::string_view label;
};
// The throw-away icon (recorded takes only, never while recording), the
// length in the muted colour, and the tick.
void take_row(const TakeRow& row);

// "Make my voice" (allowed with consent, no recording and at least 10 s
// chosen) and "Cancel", which closes the form (a running job goes on).
void form_action_row(bool recording, app::MyVoiceState& form, double chosen_ms);

}  // namespace kr::studio
