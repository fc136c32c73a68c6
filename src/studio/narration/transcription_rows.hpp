#pragma once
// The captions panel's transcription controls: the settings it starts a
// transcription with, and the status line of a running one.

#include <cstdint>
#include <string>

#include "app/captions/transcription_stage.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {

// "AI model" over a choice of "Base (148 MB)" (0) and "Small (488 MB)" (1),
// then "Language" over a text field (empty: detected automatically). A click
// or typing writes into `model` and `language`; while `enabled` is false
// (a transcription runs) every control is greyed and ignores input.
void transcription_settings_rows(bool enabled, std::uint8_t& model, std::string& language);

// One hint line: `app::transcription_stage_text` of `stage`.
ui::Response transcription_progress_text(const app::TranscriptionStage& stage);

}  // namespace kr::studio
