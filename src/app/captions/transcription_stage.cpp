#include "app/captions/transcription_stage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "speech/model_files.hpp"
#include "speech/model_store.hpp"

namespace kr::app {

namespace {

// The nearest whole number, halves going to the even one (the default
// rounding mode), as text.
std::string nearest_whole(double value) {
  return std::to_string(static_cast<long long>(std::nearbyint(value)));
}

std::string text_of(const speech::TranscriptionPreparing&) { return "Preparing…"; }

std::string text_of(const speech::TranscriptionDownloading& stage) {
  const double done = static_cast<double>(stage.progress.done);
  if (const auto total = stage.progress.total) {
    const double share = done * 100.0 / static_cast<double>(std::max<std::uint64_t>(*total, 1));
    const std::string of = *total >= 500'000 ? " of " + speech::megabytes_text(*total) : std::string();
    return "Downloading the speech model… " + nearest_whole(share) + "%" + of;
  }
  return "Downloading the speech model… " + nearest_whole(done / 1'000'000.0) + " MB";
}

std::string text_of(const speech::TranscriptionTranscribing& stage) {
  const std::string percent = std::to_string(stage.percent) + "%";
  if (stage.parts <= 1) return "Transcribing… " + percent;
  return "Transcribing part " + std::to_string(stage.part + 1) + " of " + std::to_string(stage.parts) + "… " + percent;
}

}  // namespace

std::string transcription_stage_text(const TranscriptionStage& stage) {
  return std::visit([](const auto& s) { return text_of(s); }, stage);
}

TranscriptionModelNote transcription_model_note(std::uint8_t model) {
  const speech::WhisperModelSize size = model == 1 ? speech::WhisperModelSize::Small : speech::WhisperModelSize::Base;
  const speech::ModelOnDisk on_disk = speech::whisper_model_on_disk(size);
  if (on_disk.complete()) {
    return {"Transcribed on this computer with Whisper. The model is downloaded once.", std::nullopt};
  }
  const std::string name = size == speech::WhisperModelSize::Small ? "Small" : "Base";
  if (!on_disk.mismatched.empty()) {
    return {speech::mismatch_text(on_disk.mismatched) + " The " + name + " model is " +
                speech::megabytes_text(on_disk.missing_bytes) + ".",
            speech::whisper_model_placement(size)};
  }
  return {"Transcribed on this computer with Whisper. The " + name + " model, " +
              speech::megabytes_text(on_disk.missing_bytes) +
              ", is downloaded once, when you first generate a transcript with it.",
          speech::whisper_model_placement(size)};
}

std::optional<std::string> transcription_language(std::string_view typed) {
  const std::string_view trimmed = core::trim_unicode_white_space(typed);
  if (trimmed.empty()) return std::nullopt;
  return core::unicode_lower(trimmed);
}

}  // namespace kr::app
