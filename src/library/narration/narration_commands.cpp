#include "library/narration/narration_commands.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>

#include "core/utf8.hpp"
#include "speech/cloud_voices.hpp"
#include "speech/model_files.hpp"

namespace kr::library {

namespace fs = std::filesystem;

double narration_speed(std::optional<double> stored) {
  if (!stored || !std::isfinite(*stored)) return 1.0;
  return std::clamp(*stored, 0.7, 1.3);
}

std::string read_script_label(double playhead_ms) {
  const double seconds = std::isnan(playhead_ms) ? 0.0 : std::max(playhead_ms / 1000.0, 0.0);
  // Rounded to hundredths before the minutes are split off, so that 59.999 s
  // reads 1:00.00 and never 0:60.00.
  constexpr double kMostHundredths = 4294967295.0 * 6000.0 + 5999.0;
  const auto hundredths = static_cast<std::uint64_t>(std::min(std::round(seconds * 100.0), kMostHundredths));
  const std::uint64_t minutes = hundredths / 6000;
  const std::uint64_t rest = hundredths % 6000;
  char text[48];
  std::snprintf(text, sizeof text, "Add at %llu:%02llu.%02llu", static_cast<unsigned long long>(minutes),
                static_cast<unsigned long long>(rest / 100), static_cast<unsigned long long>(rest % 100));
  return text;
}

bool read_script_enabled(const NarrationJob& job, std::string_view script) {
  return !narration_job_running(job) && !core::trim_unicode_white_space(script).empty();
}

NarrationRequest read_script_request(double playhead_ms, const engine::SegmentList& segments,
                                     std::string_view script, std::string voice,
                                     std::optional<std::string> language, double speed) {
  NarrationRequest request;
  request.text = std::string(core::trim_unicode_white_space(script));
  request.voice = std::move(voice);
  request.language = std::move(language);
  request.speed = speed;
  request.start_ms = engine::timeline_source_time(segments, playhead_ms).value_or(0.0);
  return request;
}

void read_script_at_playhead(NarrationJob& job, const fs::path& package_folder, double playhead_ms,
                             const engine::SegmentList& segments, std::string_view script, std::string voice,
                             std::optional<std::string> language, double speed, NarrationServices services) {
  std::vector<NarrationRequest> requests;
  requests.push_back(read_script_request(playhead_ms, segments, script, std::move(voice), std::move(language), speed));
  spawn_narration_read(job, package_folder, std::move(requests), std::move(services));
}

std::string read_all_label(std::string_view voice_label) { return "Read all with " + std::string(voice_label); }

std::vector<NarrationRequest> read_all_requests(std::vector<TakeToReread> takes, const std::string& voice,
                                                const std::optional<std::string>& language, double speed) {
  std::vector<NarrationRequest> requests;
  requests.reserve(takes.size());
  for (TakeToReread& take : takes) {
    requests.push_back(NarrationRequest{std::move(take.text), voice, language, std::move(take.id), speed, take.start_ms});
  }
  return requests;
}

void read_all_takes(NarrationJob& job, const fs::path& package_folder, std::vector<TakeToReread> takes,
                    const std::string& voice, const std::optional<std::string>& language, double speed,
                    NarrationServices services) {
  spawn_narration_read(job, package_folder, read_all_requests(std::move(takes), voice, language, speed),
                       std::move(services));
}

bool read_again_enabled(const NarrationJob& job, std::string_view edited, std::string_view original) {
  const std::string_view trimmed = core::trim_unicode_white_space(edited);
  return !narration_job_running(job) && !trimmed.empty() && trimmed != core::trim_unicode_white_space(original);
}

std::string_view read_again_hover(bool enabled) { return enabled ? kReadAgainHover : kReadAgainDisabledHover; }

NarrationRequest read_again_request(PendingRead pending, std::string take_id, double take_start_ms,
                                    std::optional<std::string> project_language,
                                    std::optional<double> project_speed) {
  return NarrationRequest{std::move(pending.script), std::move(pending.voice), std::move(project_language),
                          std::move(take_id),        narration_speed(project_speed), take_start_ms};
}

std::vector<LanguageMenuEntry> narration_language_entries(std::optional<std::string_view> current) {
  const std::string_view ticked = current.value_or("en");
  std::vector<LanguageMenuEntry> entries;
  for (const speech::VoiceLanguage& language : speech::voice_languages()) {
    entries.push_back({language.code, language.name, language.code == ticked});
  }
  return entries;
}

std::optional<std::string> language_menu_choice(std::optional<std::string_view> current, std::string_view clicked) {
  if (clicked == current.value_or("en")) return std::nullopt;
  return std::string(clicked);
}

std::optional<std::string> stored_narration_language(std::string_view code) {
  if (code == "en") return std::nullopt;
  return std::string(code);
}

void voice_model_download_job(core::Sender<NarrationMessage> sender, core::CancelFlag cancel,
                              speech::ModelStoreSettings settings) {
  auto done = speech::download_kokoro_files(
      cancel.flag(), [&](const speech::DownloadProgress& progress) { sender.send(NarrationProgress(progress)); },
      settings);
  if (done) {
    sender.send(NarrationDone{});
  } else {
    sender.send(NarrationFailed{std::move(done.error().message)});
  }
}

void start_voice_model_download(NarrationJob& job, speech::ModelStoreSettings settings) {
  if (narration_job_running(job)) return;
  auto [sender, cancel] = begin_narration_job(job, NarrationActivity::ModelDownload);
  core::spawn_named("voice-model", [sender = std::move(sender), cancel = std::move(cancel),
                                    settings = std::move(settings)]() mutable {
    voice_model_download_job(std::move(sender), std::move(cancel), std::move(settings));
  }).detach();
}

std::optional<std::string> remove_voice_model() {
  auto removed = speech::remove_kokoro_model();
  if (removed) return std::nullopt;
  return std::move(removed.error().message);
}

}  // namespace kr::library
