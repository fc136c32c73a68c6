#include "library/narration/narration_read.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/local_time.hpp"
#include "core/posix_file.hpp"
#include "core/project_error.hpp"
#include "project/editing/transcript_files.hpp"
#include "project/package_folder.hpp"
#include "speech/clone_speech.hpp"
#include "speech/cloud_voices.hpp"
#include "speech/kokoro.hpp"
#include "speech/model_files.hpp"
#include "library/voices/cloud_speech.hpp"
#include "library/voices/my_voice.hpp"

namespace kr::library {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOwnVoice = "my_voice";

// The speech of one reading and how the transcript names its maker.
struct ReadSpeech {
  speech::SpeechAudio audio;
  std::string engine;
  std::string language;
};

Result<ReadSpeech> read_with_cloud_voice(std::string_view text, const speech::CloudVoice& voice, double speed,
                                         std::optional<std::string_view> language,
                                         const NarrationServices& services) {
  std::optional<std::string> used;
  if (voice.language) {
    used = *voice.language;
  } else if (language) {
    used = std::string(*language);
  }
  KR_TRY_ASSIGN(auto audio, speak_with_cloud_voice(text, voice.id, speed, used, *services.backend));
  return ReadSpeech{std::move(audio), "elevenlabs", used.value_or("en")};
}

Result<ReadSpeech> read_with_own_voice(std::string_view text, std::string_view voice,
                                       const NarrationServices& services) {
  KR_TRY_ASSIGN(auto reference, load_my_voice_reference(voice));
  // Own voices read at their natural speed.
  const std::atomic<bool> never{false};
  const std::atomic<bool>& cancel = services.cancel ? *services.cancel : never;
  KR_TRY_ASSIGN(auto audio, speech::clone_speak_for_narration(text, reference, cancel, services.models));
  return ReadSpeech{std::move(audio), "chatterbox", "en"};
}

Result<ReadSpeech> read_with_local_voice(std::string_view text, const speech::LocalVoice& voice, double speed,
                                         const NarrationServices& services) {
  std::shared_ptr<const speech::KokoroEngine> engine;
  {
    // Held while the files are checked (and fetched) and the engine loads, so
    // no download or removal of the model runs in between.
    std::lock_guard lock(speech::kokoro_model_lock());
    if (!speech::kokoro_model_dir()) return fail_with("no folder for speech models");
    const std::atomic<bool> never{false};
    const std::atomic<bool>& cancel = services.cancel ? *services.cancel : never;
    KR_TRY_ASSIGN(auto folder, speech::download_kokoro_files(cancel, {}, services.models));
    KR_TRY_ASSIGN(engine, speech::kokoro_engine_for(folder));
  }
  KR_TRY_ASSIGN(auto audio,
                speech::kokoro_synthesize(*engine, text, voice, static_cast<float>(speed), services.cancel));
  return ReadSpeech{std::move(audio), "kokoro", "en"};
}

Result<ReadSpeech> read_speech(std::string_view text, std::string_view voice, double speed,
                               std::optional<std::string_view> language, const NarrationServices& services) {
  if (auto cloud = speech::find_cloud_voice(voice, *services.backend->catalogue)) {
    return read_with_cloud_voice(text, *cloud, speed, language, services);
  }
  if (is_own_voice_id(voice)) return read_with_own_voice(text, voice, services);
  const speech::LocalVoice* local = speech::find_local_voice(voice);
  if (!local) return fail_with("unknown voice " + std::string(voice));
  return read_with_local_voice(text, *local, speed, services);
}

std::vector<project::TranscriptItem> transcript_items(const std::vector<speech::WordTiming>& words) {
  std::vector<project::TranscriptItem> items;
  items.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    project::TranscriptItem item;
    item.index = static_cast<std::uint32_t>(i);
    item.startMs = words[i].start_ms;
    item.endMs = words[i].end_ms;
    item.text = words[i].text;
    items.push_back(std::move(item));
  }
  return items;
}

Result<TakeFile> save_take(const fs::path& package_folder, ReadSpeech speech, std::string_view voice,
                           const NarrationServices& services) {
  KR_TRY_ASSIGN(const fs::path folder, project::package_subfolder(package_folder, "voiceovers"));
  KR_TRY_ASSIGN(std::string file_name, claim_take_file(folder, narration_take_stem(services.now())));
  if (auto written = speech::write_speech_wav(speech.audio, folder / file_name); !written) {
    std::error_code ignored;
    fs::remove(folder / file_name, ignored);
    return fail(written.error());
  }
  project::Generator generator;
  generator.type = speech.engine;
  generator.model = std::string(voice);
  generator.language = speech.language;
  const auto transcript =
      project::new_voice_over_transcript(file_name, std::move(generator), transcript_items(speech.audio.words));
  // The WAV file stays when its transcript cannot be saved.
  if (auto saved = project::save_transcript(transcript, package_folder); !saved) {
    return fail_with(core::project_error_display(saved.error()));
  }
  return TakeFile{std::move(file_name), static_cast<double>(speech.audio.samples.size()) * 1000.0 / 24000.0};
}

bool needs_local_model(const std::vector<NarrationRequest>& requests) {
  return std::any_of(requests.begin(), requests.end(),
                     [](const NarrationRequest& r) { return speech::find_local_voice(r.voice) != nullptr; });
}

bool needs_clone_model(const std::vector<NarrationRequest>& requests) {
  return std::any_of(requests.begin(), requests.end(), [](const NarrationRequest& r) { return is_own_voice_id(r.voice); });
}

}  // namespace

bool is_own_voice_id(std::string_view voice) {
  return voice == kOwnVoice || voice.starts_with("my_voice:");
}

std::string narration_voice_label(std::string_view voice, const speech::CloudVoiceCatalogue& catalogue) {
  if (is_own_voice_id(voice)) return my_voice_label(voice);
  if (const speech::LocalVoice* local = speech::find_local_voice(voice)) return std::string(local->name);
  if (auto cloud = speech::find_cloud_voice(voice, catalogue)) return cloud->name;
  return std::string(voice);
}

std::string narration_take_stem(std::chrono::system_clock::time_point instant) {
  return "narration-" + core::local_time_stamp(instant);
}

Result<std::string> claim_take_file(const fs::path& folder, std::string_view stem) {
  for (std::uint64_t n = 1;; ++n) {
    std::string name(stem);
    if (n > 1) name += "-" + std::to_string(n);
    name += ".wav";
    auto opened = core::FileDescriptor::open(folder / name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (opened) return name;
    // Anything already there (a file, a folder, a link) leaves the name to it.
    if (opened.error() != std::errc::file_exists) {
      return fail_with("could not write " + core::path_display(folder / name) + ": " + opened.error().message());
    }
  }
}

Result<TakeFile> synthesize_narration_take(const fs::path& package_folder, std::string_view text,
                                           std::string_view voice, double speed,
                                           std::optional<std::string_view> language,
                                           const NarrationServices& services) {
  KR_TRY_ASSIGN(auto speech, read_speech(text, voice, speed, language, services));
  return save_take(package_folder, std::move(speech), voice, services);
}

void run_narration_read(core::Sender<NarrationMessage> sender, std::vector<NarrationRequest> requests,
                        fs::path package_folder, core::CancelFlag cancel, NarrationServices services) {
  const auto report = [&](const speech::DownloadProgress& progress) { sender.send(NarrationProgress(progress)); };
  if (needs_local_model(requests)) {
    if (auto ready = speech::download_kokoro_files(cancel.flag(), report, services.models); !ready) {
      sender.send(NarrationFailed{ready.error().message});
      return;
    }
  }
  if (needs_clone_model(requests)) {
    if (auto ready = speech::download_clone_model(cancel.flag(), report, services.models); !ready) {
      sender.send(NarrationFailed{ready.error().message});
      return;
    }
  }
  std::vector<NarrationTake> takes;
  takes.reserve(requests.size());
  for (NarrationRequest& request : requests) {
    if (cancel.is_cancelled()) {
      sender.send(NarrationFailed{std::string(kNarrationCancelled)});
      return;
    }
    std::optional<std::string_view> language;
    if (request.language) language = *request.language;
    auto take = synthesize_narration_take(package_folder, request.text, request.voice, request.speed, language,
                                          services);
    if (!take) {
      sender.send(NarrationFailed{std::move(take.error().message)});
      return;
    }
    takes.push_back(NarrationTake{std::move(take->file_name), take->duration_ms, std::move(request.text),
                                  std::move(request.voice), std::move(request.replaces), request.start_ms});
  }
  sender.send(NarrationTakes{std::move(takes)});
}

void spawn_narration_read(NarrationJob& job, fs::path package_folder, std::vector<NarrationRequest> requests,
                          NarrationServices services) {
  if (requests.empty() || narration_job_running(job)) return;
  std::optional<std::string> busy;
  if (requests.size() == 1) busy = requests.front().replaces;
  const bool all_cloud = std::all_of(requests.begin(), requests.end(), [&](const NarrationRequest& r) {
    return speech::find_cloud_voice(r.voice, *services.backend->catalogue) != nullptr;
  });
  const std::size_t count = requests.size();
  auto [sender, cancel] = begin_narration_job(job, NarrationActivity::Reading);
  job.busy_take_id = std::move(busy);
  job.all_cloud = all_cloud;
  job.take_count = count;
  core::spawn_named("narration-read", [sender = std::move(sender), requests = std::move(requests),
                                       folder = std::move(package_folder), cancel = std::move(cancel),
                                       services = std::move(services)]() mutable {
    run_narration_read(std::move(sender), std::move(requests), std::move(folder), std::move(cancel),
                       std::move(services));
  }).detach();
}

}  // namespace kr::library
