#include "library/narration/my_voice_job.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <span>
#include <utility>

#include "core/atomic_files.hpp"
#include "core/instant.hpp"
#include "media/audio.hpp"
#include "speech/clone_speech.hpp"
#include "speech/model_store.hpp"
#include "speech/speech_audio.hpp"
#include "library/voices/my_voice.hpp"
#include "library/narration/voice_preview.hpp"

namespace kr::library {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJobStopped = "the voice job stopped unexpectedly";

// The recordings joined, with the voice they hold (gaps not counted).
struct JoinedRecording {
  std::vector<float> samples;
  std::size_t voice = 0;
};

// The part of `samples` from the first through the last sample louder than
// the silence threshold; empty when there is none.
std::span<const float> voice_of(std::span<const float> samples) {
  const auto loud = [](float s) { return std::fabs(s) > kMyVoiceSilence; };
  const auto first = std::find_if(samples.begin(), samples.end(), loud);
  if (first == samples.end()) return {};
  const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
  return {first, last};
}

Result<JoinedRecording> join_recordings(const std::vector<fs::path>& recordings, bool reduce_noise) {
  std::optional<std::string> filter;
  if (reduce_noise) filter = std::string(kMyVoiceCleanUpFilter);
  JoinedRecording joined;
  for (const fs::path& path : recordings) {
    // Recordings past the 90 s are never decoded.
    if (joined.samples.size() >= kMyVoiceLongestJoin) break;
    auto audio = media::decode_audio(path, kMyVoiceSampleRate, 1, filter);
    if (!audio) return fail_with("Could not read " + core::path_display(path) + ": " + audio.error().display());
    const std::span<const float> clip = voice_of(*audio->samples);
    if (clip.size() < kMyVoiceShortestClip) continue;
    if (!joined.samples.empty()) joined.samples.insert(joined.samples.end(), kMyVoiceGap, 0.0f);
    joined.samples.insert(joined.samples.end(), clip.begin(), clip.end());
    joined.voice += clip.size();
  }
  if (joined.samples.size() > kMyVoiceLongestJoin) joined.samples.resize(kMyVoiceLongestJoin);
  return joined;
}

// Whole seconds, a half to the even neighbour.
long seconds_text(double seconds) { return std::lrint(seconds); }

std::string too_little_voice(std::size_t voice) {
  return "These recordings have " + std::to_string(seconds_text(double(voice) / kMyVoiceSampleRate)) +
         " s of voice; at least " + std::to_string(seconds_text(double(kMyVoiceLeastVoice) / kMyVoiceSampleRate)) +
         " s are needed (about 20 s sounds best). Record more, or pick more takes.";
}

// Brings the loudest sample (NaN passed over, at least 0.000001) to 0.89.
void normalise(std::vector<float>& samples) {
  float peak = 0.000001f;
  for (float s : samples) {
    if (!std::isnan(s)) peak = std::max(peak, std::fabs(s));
  }
  const float gain = kMyVoiceLoudness / peak;
  for (float& s : samples) s *= gain;
}

// "my_voice:" and the UTC time as YYYYMMDDhhmmssmmm.
std::string new_voice_id(core::Instant now) {
  const std::time_t whole = static_cast<std::time_t>(now.seconds);
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03u", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec, now.nanos / 1000000u);
  return std::string(kFirstMyVoiceId) + ":" + text;
}

// RFC 3339 in UTC with the offset written "+00:00".
std::string created_at(core::Instant now) {
  std::string text = core::format_rfc3339(now);
  if (text.ends_with('Z')) text.replace(text.size() - 1, 1, "+00:00");
  return text;
}

core::Instant instant_of(std::chrono::system_clock::time_point time) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  std::int64_t seconds = ns / 1000000000;
  std::int64_t nanos = ns % 1000000000;
  if (nanos < 0) {
    nanos += 1000000000;
    --seconds;
  }
  return core::Instant{seconds, static_cast<std::uint32_t>(nanos)};
}

// The reference's length in seconds to the nearest tenth.
double tenths_of_seconds(std::size_t samples) {
  return std::round(double(samples) / kMyVoiceSampleRate * 10.0) / 10.0;
}

// Writes the voice's three files, `reference.wav` last, replacing what is
// there only once all three are written. A folder this call made is removed
// again when the files cannot be put in place.
Result<void> store_voice(const MyVoice& voice, std::span<const float> reference, std::span<const float> recordings) {
  auto folder = my_voice_folder(voice.id);
  if (!folder) return fail_with("no folder for your voice");
  std::error_code error;
  const bool existed = fs::is_directory(*folder, error);
  fs::create_directories(*folder, error);
  if (error) return fail_with(my_voice_save_error(error));
  const auto cleanup = [&] {
    std::error_code ignored;
    if (!existed) fs::remove_all(*folder, ignored);
  };
  auto reference_bytes = speech::speech_wav_bytes(reference);
  auto recordings_bytes = speech::speech_wav_bytes(recordings);
  if (!reference_bytes || !recordings_bytes) {
    cleanup();
    return fail_with("Could not save your voice: " +
                     (reference_bytes ? recordings_bytes.error() : reference_bytes.error()).message);
  }
  const std::string meta = my_voice_meta_text(voice);
  const core::FileWrite files[] = {
      {*folder / "recordings.wav", *recordings_bytes},
      {*folder / "voice.json", meta},
      {*folder / "reference.wav", *reference_bytes},
  };
  if (auto written = core::atomic_write_files(files); !written) {
    cleanup();
    return fail_with(my_voice_save_error(written.error()));
  }
  return {};
}

}  // namespace

std::string my_voice_save_error(const core::ProjectError& error) {
  return "Could not save your voice: " + error.text();
}

std::string my_voice_save_error(const std::error_code& error) {
  return "Could not save your voice: " + error.message();
}

void report_speech_progress(const core::Sender<MyVoiceJobMessage>& sender, float fraction) {
  sender.send(MyVoicePreviewProgress{fraction});
}

Result<std::string> make_my_voice(const MyVoiceRequest& request, const core::Sender<MyVoiceJobMessage>& sender) {
  KR_TRY_ASSIGN(JoinedRecording joined, join_recordings(request.recordings, request.reduce_noise));
  if (joined.voice < kMyVoiceLeastVoice) return fail_with(too_little_voice(joined.voice));
  normalise(joined.samples);
  const std::span<const float> reference(joined.samples.data(),
                                         std::min(joined.samples.size(), speech::kCloneMaxReferenceSamples));

  sender.send(MyVoiceStage{0});
  const std::atomic<bool> never{false};
  const auto downloading = [&](const speech::DownloadProgress& progress) {
    sender.send(MyVoiceModelDownload{0, progress.done, progress.total});
  };
  if (auto ready = speech::download_clone_model(never, downloading, request.services.models); !ready) {
    // A failed download says so in a sentence of its own.
    const std::string& why = ready.error().message;
    if (!why.empty() && why.front() >= 'A' && why.front() <= 'Z') return fail_with(why);
    return fail_with("Could not download the voice model: " + why);
  }
  sender.send(MyVoiceStage{1});

  const core::Instant now = instant_of(request.services.now());
  MyVoice voice;
  voice.id = request.remake_id && my_voice_folder(*request.remake_id) ? *request.remake_id : new_voice_id(now);
  voice.name = request.name;
  voice.createdAt = created_at(now);
  voice.seconds = tenths_of_seconds(reference.size());

  forget_voice_previews(voice.id);
  auto preview = speech::clone_speak_for_preview(
      reference, never, [&](float fraction) { report_speech_progress(sender, fraction); }, request.services.models);
  if (!preview) return fail_with("Could not read with your voice: " + preview.error().message);
  if (auto path = own_voice_preview_path(voice)) save_preview_pcm(*path, preview->samples);

  KR_TRY(store_voice(voice, reference, joined.samples));
  return voice.id;
}

void make_my_voice_worker(MyVoiceRequest request, core::Sender<MyVoiceJobMessage> sender) {
  auto result = make_my_voice(request, sender);
  sender.send(MyVoiceFinished{std::move(result)});
}

void spawn_make_my_voice(MyVoiceJob& job, MyVoiceRequest request) {
  if (my_voice_job_running(job)) return;
  // Its progress (a model's download too) shows at the editor's pace, its
  // end at once.
  auto [sender, receiver] = core::make_channel<MyVoiceJobMessage>(core::Wakes::GuiWhenClosed);
  job = MyVoiceJob{};
  job.receiver = std::move(receiver);
  core::spawn_named("make-my-voice", [request = std::move(request), sender = std::move(sender)]() mutable {
    make_my_voice_worker(std::move(request), std::move(sender));
  }).detach();
}

std::optional<Result<std::string>> poll_my_voice_job(MyVoiceJob& job) {
  if (!job.receiver) return std::nullopt;
  for (;;) {
    auto received = job.receiver->try_recv();
    if (received.status == core::RecvStatus::Empty) return std::nullopt;
    std::optional<Result<std::string>> finished;
    if (received.status == core::RecvStatus::Closed) {
      finished = fail_with(std::string(kJobStopped));
    } else if (auto* stage = std::get_if<MyVoiceStage>(&*received.value)) {
      job.stage = stage->step;
    } else if (auto* download = std::get_if<MyVoiceModelDownload>(&*received.value)) {
      if (download->kind == 0 && download->total) job.download = *download;
    } else if (auto* progress = std::get_if<MyVoicePreviewProgress>(&*received.value)) {
      job.preview_fraction = progress->fraction;
    } else if (auto* done = std::get_if<MyVoiceFinished>(&*received.value)) {
      finished = std::move(done->result);
    }
    if (finished) {
      job = MyVoiceJob{};
      return finished;
    }
  }
}

}  // namespace kr::library
