#include "app/editor/my_voice_form.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/paths.hpp"
#include "audio/take_file.hpp"

namespace kr::app {

namespace fs = std::filesystem;

bool recording_chosen(const std::vector<fs::path>& chosen, const fs::path& path) {
  return std::find(chosen.begin(), chosen.end(), path) != chosen.end();
}

void set_recording_chosen(std::vector<fs::path>& chosen, const fs::path& path, bool ticked) {
  if (ticked) {
    chosen.push_back(path);
    return;
  }
  std::erase(chosen, path);
}

std::string take_length_text(double ms) {
  // Whole hundredths, so that the rest never rounds up to 60.
  const double hundredths = std::round(std::max(ms, 0.0) / 10.0);
  const double whole_minutes = std::floor(hundredths / 6000.0);
  const auto minutes = static_cast<std::uint64_t>(std::min(whole_minutes, 4'294'967'295.0));
  const double rest = (hundredths - whole_minutes * 6000.0) / 100.0;
  char text[48];
  std::snprintf(text, sizeof text, "%llu:%05.2f", static_cast<unsigned long long>(minutes), rest);
  return text;
}

double chosen_length_ms(const MyVoiceState& form) {
  double total = 0;
  for (const VoiceSample& sample : form.recordings) {
    if (recording_chosen(form.chosen, sample.path)) total += sample.duration_ms;
  }
  return total;
}

std::optional<std::string_view> make_my_voice_blocker(bool recording, bool consent, double chosen_ms) {
  if (recording) return "Stop the recording first";
  if (chosen_ms < kShortestVoiceMs) return "Record at least 10 seconds";
  if (!consent) return "Confirm that it is your own voice";
  return std::nullopt;
}

library::MyVoiceRequest my_voice_request(const MyVoiceState& form, library::NarrationServices services) {
  library::MyVoiceRequest request;
  request.recordings = form.chosen;
  request.name = library::voice_name_or_default(form.name_text);
  request.remake_id = form.remake_id;
  request.reduce_noise = !form.no_noise_reduction;
  request.services = std::move(services);
  return request;
}

bool start_make_my_voice(MyVoiceState& form, library::NarrationServices services) {
  if (library::my_voice_job_running(form.job)) return false;
  library::spawn_make_my_voice(form.job, my_voice_request(form, std::move(services)));
  form.job.stage = 0;
  form.job.download.reset();
  form.job.preview_fraction.reset();
  form.making_error.reset();
  return true;
}

void remake_my_voice(MyVoiceState& form, const library::MyVoice& voice) {
  form.remake_id = voice.id;
  form.name_text = voice.name;
  form.open = true;
}

void close_own_voice_form(MyVoiceState& form) {
  form.open = false;
  form.remake_id.reset();
  form.take.reset();
  form.meter.reset();
  form.level_history.clear();
}

bool sample_take_due(const MyVoiceState& form, std::chrono::steady_clock::time_point now) {
  if (!form.take) return false;
  return std::chrono::duration<double, std::milli>(now - form.take->started_at).count() >= kLongestSampleMs;
}

std::optional<std::string> voice_sample_message(bool silent, bool distorted) {
  if (silent) {
    return "That recording is silent: the microphone sent no voice (muted, or its input volume is too low?).";
  }
  if (distorted) {
    return "That recording is distorted: the microphone was too loud. Lower its input volume or move back, and "
           "record again.";
  }
  return std::nullopt;
}

void check_voice_sample(MyVoiceState& form, const std::optional<fs::path>& folder) {
  if (!form.take) return;
  audio::MicrophoneTake take = std::move(*form.take);
  form.take.reset();
  if (!folder) return;  // the take goes with its audio
  auto finished = audio::voice_over_take_file_name(std::move(take), audio::take_folder_with_parents(*folder));
  if (!finished) {
    form.message = "Could not save the recording: " + finished.error().text();
    return;
  }
  if (std::holds_alternative<audio::TakeTooShort>(*finished)) {
    form.message = "Too short: hold on and read the text aloud, then press Stop.";
    return;
  }
  const auto& saved = std::get<audio::FinishedTake>(*finished);
  const fs::path path = *folder / saved.file_name;
  form.message = voice_sample_message(saved.silent, saved.distorted);
  if (!saved.silent) form.chosen.push_back(path);
  form.recordings.push_back(VoiceSample{path, std::nullopt, saved.duration_ms, saved.silent, saved.distorted});
}

std::optional<std::filesystem::path> my_voice_recordings_folder() {
  auto cache = platform::user_folders().cache;
  if (!cache) return std::nullopt;
  return *cache / "my-voice-recordings";
}

void check_voice_sample(MyVoiceState& form) { check_voice_sample(form, my_voice_recordings_folder()); }

std::optional<Result<std::string>> poll_own_voice_form(MyVoiceState& form, std::chrono::steady_clock::time_point now,
                                                       const std::optional<fs::path>& folder) {
  if (sample_take_due(form, now)) check_voice_sample(form, folder);
  auto finished = library::poll_my_voice_job(form.job);
  if (!finished) return std::nullopt;
  if (*finished) {
    close_own_voice_form(form);
    form.pending_voice_choice = **finished;
    form.consent = false;
  } else {
    form.making_error = finished->error().text();
  }
  return finished;
}

}  // namespace kr::app
