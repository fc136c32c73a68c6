#include "library/narration/voice_preview.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/files.hpp"
#include "speech/clone_speech.hpp"
#include "speech/cloud_voices.hpp"
#include "speech/kokoro.hpp"
#include "speech/model_files.hpp"
#include "speech/model_store.hpp"
#include "library/voices/cloud_speech.hpp"

namespace kr::library {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoOwnVoice = "You have not made your voice yet. Make it under Narration → My voice.";

bool is_ascii_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// A file name stem that stays inside the cache folder: letters, digits and
// "_" only.
bool is_cache_stem(std::string_view stem) {
  return !stem.empty() && std::all_of(stem.begin(), stem.end(), [](char c) { return is_ascii_alnum(c) || c == '_'; });
}

NarrationPreview preview_of(speech::SpeechAudio audio) {
  return NarrationPreview{std::move(audio.samples), std::move(audio.words)};
}

// The job's end: the speech as `Preview`, or the error as `Failed`.
void finish(const core::Sender<NarrationMessage>& sender, Result<speech::SpeechAudio> speech) {
  if (speech) {
    sender.send(preview_of(std::move(*speech)));
  } else {
    sender.send(NarrationFailed{std::move(speech.error().message)});
  }
}

// The cached preview at `path`, if there is a usable one.
std::optional<Result<speech::SpeechAudio>> cached_speech(const std::optional<fs::path>& path) {
  if (!path) return std::nullopt;
  auto bytes = read_cached_preview(*path);
  if (!bytes) return std::nullopt;
  return speech::decode_cloud_speech(*bytes, {});
}

Result<speech::SpeechAudio> cloud_preview(const speech::CloudVoice& voice, const VoicePreviewRequest& request,
                                          const NarrationServices& services) {
  std::optional<std::string_view> asked;
  if (request.language) asked = *request.language;
  const CloudPreviewLine line = cloud_preview_line(asked);
  std::optional<fs::path> path;
  if (auto folder = voice_previews_folder()) {
    if (auto name = cloud_preview_file_name(voice.id, line.language, request.speed)) path = *folder / *name;
  }
  if (auto cached = cached_speech(path)) return std::move(*cached);
  KR_TRY_ASSIGN(auto audio, speak_with_cloud_voice(line.text, voice.id, request.speed, line.language,
                                                   *services.backend));
  if (path) save_preview_pcm(*path, audio.samples);
  return audio;
}

Result<speech::SpeechAudio> own_voice_preview(std::string_view id, const core::CancelFlag& cancel,
                                              const speech::DownloadProgressFn& report,
                                              const NarrationServices& services) {
  const auto voice = find_my_voice(id);
  if (!voice) return fail_with(std::string(kNoOwnVoice));
  const auto path = own_voice_preview_path(*voice);
  if (auto cached = cached_speech(path)) return std::move(*cached);
  KR_TRY_ASSIGN(const auto reference, load_my_voice_reference(voice->id));
  // The model check with progress first; the reading then finds the files
  // verified and goes straight to the engine.
  KR_TRY(speech::download_clone_model(cancel.flag(), report, services.models));
  const std::span<const float> conditioned(reference.data(),
                                           std::min(reference.size(), speech::kCloneMaxReferenceSamples));
  KR_TRY_ASSIGN(auto audio, speech::clone_speak_for_preview(conditioned, cancel.flag(), {}, services.models));
  if (path) save_preview_pcm(*path, audio.samples);
  return audio;
}

Result<speech::SpeechAudio> stock_voice_preview(const speech::LocalVoice& voice, double speed,
                                                const core::CancelFlag& cancel,
                                                const speech::DownloadProgressFn& report,
                                                const NarrationServices& services) {
  std::shared_ptr<const speech::KokoroEngine> engine;
  {
    // Held while the files are checked (and fetched) and the engine loads, so
    // no removal of the model runs in between.
    std::lock_guard lock(speech::kokoro_model_lock());
    KR_TRY_ASSIGN(auto folder, speech::download_kokoro_files(cancel.flag(), report, services.models));
    KR_TRY_ASSIGN(engine, speech::kokoro_engine_for(folder));
  }
  return speech::kokoro_synthesize(*engine, english_preview_line(), voice, static_cast<float>(speed));
}

}  // namespace

std::string_view english_preview_line() { return speech::kClonePreviewSentence; }

CloudPreviewLine cloud_preview_line(std::optional<std::string_view> language) {
  if (language) {
    const speech::VoiceLanguage* row = speech::find_voice_language(*language);
    if (row && row->code != "en") return {row->sample, row->code};
  }
  return {english_preview_line(), std::nullopt};
}

std::optional<std::string> cloud_preview_file_name(std::string_view voice, std::optional<std::string_view> language,
                                                   double speed) {
  if (!is_cache_stem(voice) || !std::isfinite(speed)) return std::nullopt;
  // Rounded, not truncated: 1.15 x 100 is 114.99999999999999 in binary.
  const long long hundredths = std::llround(speed * 100.0);
  std::string name(voice);
  name += "-";
  if (language) {
    if (!is_cache_stem(*language)) return std::nullopt;
    name += *language;
    name += "-";
  }
  name += std::to_string(hundredths);
  name += ".pcm";
  return name;
}

std::optional<fs::path> own_voice_preview_path(const MyVoice& voice) {
  const std::string prefix = voice_preview_prefix(voice.id);
  if (!is_cache_stem(std::string_view(prefix).substr(0, prefix.size() - 1))) return std::nullopt;
  auto folder = voice_previews_folder();
  if (!folder) return std::nullopt;
  std::string created;
  std::copy_if(voice.createdAt.begin(), voice.createdAt.end(), std::back_inserter(created), is_ascii_alnum);
  return *folder / (prefix + created + ".pcm");
}

std::string preview_pcm_bytes(std::span<const float> samples) {
  std::string bytes;
  bytes.resize(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float sample = std::isnan(samples[i]) ? 0.0f : std::clamp(samples[i], -1.0f, 1.0f);
    const auto value = static_cast<std::int16_t>(sample * 32767.0f);
    const auto bits = static_cast<std::uint16_t>(value);
    bytes[2 * i] = static_cast<char>(bits & 0xff);
    bytes[2 * i + 1] = static_cast<char>(bits >> 8);
  }
  return bytes;
}

void save_preview_pcm(const fs::path& path, std::span<const float> samples) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  (void)core::atomic_write(path, preview_pcm_bytes(samples));
}

std::optional<std::string> read_cached_preview(const fs::path& path) {
  auto bytes = core::read_file(path);
  if (!bytes || bytes->size() < 2 || bytes->size() % 2 != 0) return std::nullopt;
  return std::move(*bytes);
}

void run_voice_preview(core::Sender<NarrationMessage> sender, VoicePreviewRequest request, core::CancelFlag cancel,
                       NarrationServices services) {
  const auto report = [&](const speech::DownloadProgress& progress) { sender.send(NarrationProgress(progress)); };
  if (auto cloud = speech::find_cloud_voice(request.voice, *services.backend->catalogue)) {
    finish(sender, cloud_preview(*cloud, request, services));
  } else if (is_own_voice_id(request.voice)) {
    finish(sender, own_voice_preview(request.voice, cancel, report, services));
  } else if (const speech::LocalVoice* local = speech::find_local_voice(request.voice)) {
    finish(sender, stock_voice_preview(*local, request.speed, cancel, report, services));
  } else {
    sender.send(NarrationFailed{"unknown voice"});
  }
}

void spawn_voice_preview(NarrationJob& job, VoicePreviewRequest request, NarrationServices services) {
  if (narration_job_running(job)) return;
  auto [sender, cancel] = begin_narration_job(job, NarrationActivity::Preview);
  core::spawn_named("voice-preview", [sender = std::move(sender), request = std::move(request),
                                      cancel = std::move(cancel), services = std::move(services)]() mutable {
    run_voice_preview(std::move(sender), std::move(request), std::move(cancel), std::move(services));
  }).detach();
}

}  // namespace kr::library
