#pragma once
// The state of a running transcription as the captions panel keeps it from
// the job's events, and the one-line status it shows beside "Cancel".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "speech/transcribe.hpp"
#include "app/editor/panel_states.hpp"

namespace kr::app {

// `TranscriptionStage` is in app/editor/panel_states.hpp.

// The status line of `stage` (… is U+2026):
//   downloading with a total: "Downloading the speech model… 50% of 148 MB"
//     (done x 100 / max(total, 1), then the total in megabytes when it is at
//     least half of one);
//   without a total: "Downloading the speech model… 73 MB" (done / 1,000,000);
//   "Preparing…";
//   one source: "Transcribing… 40%"; several: "Transcribing part 2 of 3… 40%".
// Whole numbers are the nearest, a value halfway between two the even one.
std::string transcription_stage_text(const TranscriptionStage& stage);

// What the captions panel says of the speech model of `model` (0 Base, 1
// Small) before a transcription: that it is downloaded once, and, while its
// file is not in the models folder with its length (or is known not to
// match, `speech::whisper_model_on_disk`), how big the download is and where
// a copy the user already has goes; a file known not to match is said to be
// downloaded again ("The ggml-base.bin on this computer does not match the
// published file and will be downloaded again. The Base model is 148 MB.").
struct TranscriptionModelNote {
  std::string about;
  std::optional<std::string> placement;  // `speech::whisper_model_placement`
};
TranscriptionModelNote transcription_model_note(std::uint8_t model);

// The language a transcription is started with from the text the user
// typed in the settings rows: without leading and trailing white space, in
// lower case; none (detect it) when nothing is left.
std::optional<std::string> transcription_language(std::string_view typed);

}  // namespace kr::app
