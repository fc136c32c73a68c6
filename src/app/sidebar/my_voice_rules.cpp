#include "app/sidebar/my_voice_rules.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app/editor/my_voice_form.hpp"
#include "audio/audio_player.hpp"
#include "core/utf8.hpp"
#include "project/timeline/voice_settings.hpp"
#include "recording/capture_targets.hpp"
#include "session/assets.hpp"
#include "session/session_queries.hpp"

namespace kr::app {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

// How long a too-loud warning stays after a clip.
constexpr milliseconds kTooLoudFor{1500};
// A take this young is never called silent.
constexpr milliseconds kSilentAfter{2000};
// Fewer voiced windows than this after 2 s: the take is silent.
constexpr std::uint32_t kVoicedWindowsNeeded = 4;
// Of the make job's bar, the model download takes this share.
constexpr double kDownloadShare = 0.7;

bool entry_listed(const std::vector<RecordingEntry>& entries, const fs::path& path) {
  return std::any_of(entries.begin(), entries.end(), [&](const RecordingEntry& e) { return e.path == path; });
}

}  // namespace

std::optional<std::size_t> selected_own_voice(const std::vector<library::MyVoice>& voices, std::string_view selected) {
  for (std::size_t i = 0; i < voices.size(); ++i) {
    if (voices[i].id == selected) return i;
  }
  if (selected == library::kFirstMyVoiceId && !voices.empty()) return 0;
  return std::nullopt;
}

bool my_voice_busy(const MyVoiceState& form) {
  return library::my_voice_job_running(form.job) && form.job.stage != kMakingDoneStage;
}

std::optional<MakingProgress> making_progress(const library::MyVoiceJob& job) {
  if (!library::my_voice_job_running(job)) return std::nullopt;
  const bool downloaded = job.download.has_value();
  const double base = downloaded ? kDownloadShare : 0.0;
  MakingProgress progress;
  std::string stage;
  if (job.stage == 1 && job.preview_fraction) {
    stage = "getting your voice ready";
    progress.fraction = base + (1 - base) * (static_cast<double>(*job.preview_fraction) * 0.9 + 0.1);
  } else if (job.stage == 1) {
    stage = "loading the voice model";
    progress.fraction = base + (1 - base) * 0.1;
  } else if (downloaded) {
    const double total = static_cast<double>(job.download->total.value_or(0));
    stage = fmt::format("downloading the voice model (once, about {:.1f} GB)", total / 1e9);
    progress.fraction = static_cast<double>(job.download->done) / std::max(total, 1.0) * kDownloadShare;
  } else {
    stage = "getting the voice model ready";
  }
  progress.text = fmt::format("Making your voice\xE2\x80\xA6 {:.0f}% \xC2\xB7 {}", progress.fraction * 100, stage);
  return progress;
}

void rename_own_voice(MyVoiceState& form, library::StudioVoiceJob& studio, std::string_view id,
                      std::string_view typed, const library::VoiceBackend& backend) {
  std::optional<library::MyVoice> voice = library::read_my_voice(id);
  if (!voice) {
    form.making_error = "Could not rename your voice.";
    return;
  }
  voice->name = library::voice_name_or_default(typed);
  if (auto saved = library::save_my_voice_meta(*voice); !saved) {
    form.making_error = saved.error().text();
    return;
  }
  form.making_error.reset();
  if (auto renamed = library::rename_studio_voice(voice->id, voice->name, backend); !renamed) {
    studio.last_error = renamed.error().text();
  }
}

std::optional<Result<std::string>> poll_my_voice(EditorState& editor, SteadyTime now) {
  MyVoiceState& form = editor.my_voice;
  auto finished = poll_own_voice_form(form, now, my_voice_recordings_folder());
  library::poll_studio_voice_job(editor.studio_voice_job);
  if (form.meter && (!form.drawn_at || now - *form.drawn_at > kRecorderIdleClose)) form.meter.reset();
  return finished;
}

void push_level_sample(std::vector<float>& history, std::optional<SteadyTime>& sampled_at, float shown,
                       SteadyTime now, std::size_t limit) {
  if (sampled_at && now - *sampled_at < kLevelSampleEvery) return;
  sampled_at = now;
  history.push_back(shown);
  if (history.size() > limit) history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(limit));
}

void sample_recorder_level(MyVoiceState& form, float shown, SteadyTime now) {
  push_level_sample(form.level_history, form.level_sampled_at, shown, now, kLevelHistoryLength);
}

std::array<float, kLevelBarCount> level_bar_values(const std::vector<float>& history) {
  std::array<float, kLevelBarCount> bars{};
  const std::size_t shown = std::min(history.size(), kLevelBarCount);
  std::copy(history.end() - static_cast<std::ptrdiff_t>(shown), history.end(), bars.end() - shown);
  return bars;
}

TakeFlags take_flags(SteadyTime started_at, std::uint32_t voiced_windows, std::optional<SteadyTime> last_clip_at,
                     SteadyTime now) {
  TakeFlags flags;
  flags.silent = now - started_at > kSilentAfter && voiced_windows < kVoicedWindowsNeeded;
  flags.too_loud = last_clip_at && now - *last_clip_at < kTooLoudFor;
  return flags;
}

TakeFlags take_flags(const audio::MicrophoneTake& take, SteadyTime now) {
  std::uint32_t voiced = 0;
  std::optional<SteadyTime> clip;
  if (take.capture) {
    std::lock_guard lock(take.capture->mutex);
    voiced = take.capture->capture.voiced_windows;
    clip = take.capture->capture.last_clip_at;
  }
  return take_flags(take.started_at, voiced, clip, now);
}

std::string recorder_microphone_name(EditorState& editor, const platform::AudioDeviceService& devices) {
  if (editor.chosen_microphone) return editor.chosen_microphone->name;
  if (!editor.microphones) editor.microphones = recording::list_microphones(devices);
  return audio::default_capture_device_label(*editor.microphones);
}

RecorderLine recorder_status_line(const TakeFlags& flags, bool recording, std::string_view microphone_name) {
  if (flags.too_loud) return {"Too loud: lower the microphone's input volume, or move back from it.", true};
  if (flags.silent) {
    return {fmt::format("No sound from {}: is it muted, or used by a call?", microphone_name), true};
  }
  if (!recording && microphone_name.find("(unplugged)") != std::string_view::npos) {
    return {"Nothing is plugged into this microphone. Choose the one you talk into above.", true};
  }
  if (recording) return {"Talk normally, then press Stop at the end.", false};
  return {"The bars should move when you talk.", false};
}

void start_sample_take(MyVoiceState& form, const std::optional<audio::MicrophoneInfo>& chosen,
                       std::string microphone_name, const recording::AudioServices& services) {
  form.meter.reset();  // the device is free for the take
  form.message.reset();
  auto take = audio::open_microphone(chosen, 0, std::move(microphone_name), services);
  if (!take) {
    form.message = "Could not start the microphone: " + take.error().text();
    return;
  }
  form.take = std::move(*take);
}

std::vector<RecordingEntry> recording_entries(const std::vector<VoiceSample>& samples,
                                              const std::vector<project::VoiceOver>& voice_overs,
                                              const VoiceOverPath& path_of, const DecodedLength& decoded) {
  std::vector<RecordingEntry> entries;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const VoiceSample& sample = samples[i];
    std::string label = sample.label ? *sample.label : fmt::format("Recording {}", i + 1);
    if (sample.silent) {
      label += " \xC2\xB7 silent";
    } else if (sample.distorted) {
      label += " \xC2\xB7 too loud";
    }
    entries.push_back({sample.path, std::move(label), sample.duration_ms, !sample.label.has_value()});
  }
  for (const project::VoiceOver& take : voice_overs) {
    if (project::voice_over_tts_voice_id(take)) continue;  // read from a script
    const std::string file(project::voice_over_original_file(take));
    std::optional<fs::path> path = path_of(file);
    if (!path || entry_listed(entries, *path)) continue;
    const double duration = decoded(file).value_or(take.voiceoverDurationMs);
    entries.push_back({*path, "Voice-over " + session::asset_display_title(file), duration, false});
  }
  return entries;
}

std::vector<RecordingEntry> recording_entries(EditorState& editor) {
  const auto& scenes = editor.session.package.project.scenes;
  if (scenes.empty()) return recording_entries(editor.my_voice.recordings, {}, {}, {});
  const auto path_of = [&](std::string_view file) { return session::voice_over_file_path(editor.session, file); };
  const auto decoded = [&](std::string_view file) { return audio::audio_clip_duration_ms(*editor.audio.player, file); };
  return recording_entries(editor.my_voice.recordings, scenes.front().voiceOvers, path_of, decoded);
}

void throw_away_recording(MyVoiceState& form, const fs::path& path) {
  std::erase_if(form.recordings, [&](const VoiceSample& sample) { return sample.path == path; });
  set_recording_chosen(form.chosen, path, false);
}

double chosen_total_ms(const std::vector<RecordingEntry>& entries, const std::vector<fs::path>& chosen) {
  double total = 0;
  std::vector<fs::path> counted;
  for (const RecordingEntry& entry : entries) {
    if (!recording_chosen(chosen, entry.path) || recording_chosen(counted, entry.path)) continue;
    counted.push_back(entry.path);
    total += entry.duration_ms;
  }
  return total;
}

std::string chosen_total_hint(double total_ms) {
  if (total_ms <= 0) return "About 20 seconds of your voice sounds best; at least 10 seconds.";
  const std::string length = take_length_text(total_ms);
  if (total_ms < kShortestVoiceMs) return length + " of at least 0:10";
  if (total_ms < 2 * kShortestVoiceMs) return length + ": enough, 20 seconds sounds better";
  return length + ": plenty";
}

std::optional<std::string> missing_steps_text(bool recording, double total_ms, bool consent) {
  std::vector<std::string> steps;
  if (recording) steps.emplace_back("stop the recording");
  if (total_ms < kShortestVoiceMs) {
    if (total_ms <= 0) {
      steps.emplace_back("record at least 10 seconds (step 1)");
    } else {
      steps.push_back(
          fmt::format("record {:.0f} more seconds (step 1)", std::ceil((kShortestVoiceMs - total_ms) / 1000.0)));
    }
  }
  if (!consent) steps.emplace_back("tick \"This is my own voice\"");
  if (steps.empty()) return std::nullopt;
  std::string joined;
  for (const std::string& step : steps) {
    if (!joined.empty()) joined += ", and ";
    joined += step;
  }
  if (joined[0] >= 'a' && joined[0] <= 'z') joined[0] = static_cast<char>(joined[0] - 'a' + 'A');
  return joined + " to make your voice.";
}

}  // namespace kr::app
