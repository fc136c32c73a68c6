#pragma once
// The state of a running transcription as the captions panel keeps it from
// the job's events, and the one-line status it shows beside "Cancel".

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "speech/transcribe.hpp"

namespace kr::app {

// Where a running transcription is: fetching the speech model, loading it,
// or working through its sources.
using TranscriptionStage =
    std::variant<speech::TranscriptionPreparing, speech::TranscriptionDownloading, speech::TranscriptionTranscribing>;

// The status line of `stage` (… is U+2026):
//   downloading with a total: "Downloading the speech model… 50%" (done x 100
//     / max(total, 1));
//   without a total: "Downloading the speech model… 73 MB" (done / 1,000,000);
//   "Preparing…";
//   one source: "Transcribing… 40%"; several: "Transcribing part 2 of 3… 40%".
// Whole numbers are the nearest, a value halfway between two the even one.
std::string transcription_stage_text(const TranscriptionStage& stage);

// The language a transcription is started with from the text the user
// typed in the settings rows: without leading and trailing white space, in
// lower case; none (detect it) when nothing is left.
std::optional<std::string> transcription_language(std::string_view typed);

}  // namespace kr::app
