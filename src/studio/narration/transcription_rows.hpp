#pragma once
// The captions panel's transcription controls: the settings it starts a
// transcription with (the status line of a running one is
// `job_status_line` of `app::transcription_stage_text`).

#include <cstdint>
#include <string>

namespace kr::studio {

// "AI model" over a choice of "Base (148 MB)" (0) and "Small (488 MB)" (1),
// then "Language" over a text field (empty: detected automatically). A click
// or typing writes into `model` and `language`; while `enabled` is false
// (a transcription runs) every control is greyed and ignores input.
void transcription_settings_rows(bool enabled, std::uint8_t& model, std::string& language);

}  // namespace kr::studio
