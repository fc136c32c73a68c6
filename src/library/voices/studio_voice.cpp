#include "library/voices/studio_voice.hpp"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "core/base64.hpp"
#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "core/log.hpp"
#include "media/audio.hpp"
#include "net/backend.hpp"
#include "net/backend_settings.hpp"
#include "library/voices/my_voice.hpp"
#include "audio/wav_writer.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = core::logger("kestrova::my_voice");
  return logger;
}

constexpr std::string_view kFunction = "my-voice";
constexpr std::string_view kVoiceGone = "That voice is no longer on this computer.";
constexpr std::uint64_t kCreateSeconds = 240;
constexpr std::uint64_t kChangeSeconds = 30;
constexpr std::uint64_t kStatusSeconds = 15;

core::Json action(std::string_view name) {
  core::Json request = core::Json::object();
  request["action"] = std::string(name);
  return request;
}

// The record's text member `key`, or none.
std::optional<std::string> record_text(std::string_view key) {
  auto path = studio_voice_file();
  if (!path) return std::nullopt;
  auto text = core::read_file(*path);
  if (!text) return std::nullopt;
  auto value = core::parse_json(*text);
  if (!value || !value->is_object()) return std::nullopt;
  auto it = value->find(key);
  if (it == value->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The `name` text of a reply's `voice` object, or none.
std::optional<std::string> reply_voice_name(const core::Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  auto voice = reply.find("voice");
  if (voice == reply.end() || !voice->is_object()) return std::nullopt;
  auto name = voice->find("name");
  if (name == voice->end() || !name->is_string()) return std::nullopt;
  return name->get<std::string>();
}

bool regular_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// The reason given when the system has no thread for a job.
constexpr std::string_view kNoThread = "Could not start talking to ElevenLabs: the system could not start a thread.";

// Runs `body` on a thread of its own that nobody waits for; false when no
// thread could be started.
bool detach_job(std::string name, std::function<void()> body) {
  return core::spawn_detached(std::move(name), std::move(body));
}

// Starts `work` as the panel's job, its result sent on the job's channel.
bool start_panel_job(StudioVoiceJob& job, std::string name, std::function<Result<void>()> work) {
  if (studio_voice_job_running(job)) return false;
  if (auto available = net::backend_available(); !available) {
    job.last_error = available.error().text();
    return false;
  }
  auto [sender, receiver] = core::make_channel<Result<void>>();
  job.running.emplace(std::move(receiver));
  job.last_error.reset();
  if (!detach_job(std::move(name), [sender = std::move(sender), work = std::move(work)] { sender.send(work()); })) {
    job.running.reset();
    job.last_error = std::string(kNoThread);
    return false;
  }
  return true;
}

}  // namespace

bool StudioVoiceStatus::enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void StudioVoiceStatus::set_enabled(bool enabled) {
  std::lock_guard lock(mutex_);
  enabled_ = enabled;
}

StudioVoiceStatus& process_studio_voice_status() {
  static StudioVoiceStatus status;
  return status;
}

std::optional<fs::path> studio_voice_file() {
  auto folder = my_voices_folder();
  if (!folder) return std::nullopt;
  return *folder / "my-voice-studio.json";
}

void save_studio_voice(std::string_view from, std::string_view name) {
  auto path = studio_voice_file();
  if (!path) return;
  core::Json record = core::Json::object();
  record["from"] = std::string(from);
  record["name"] = std::string(name);
  (void)core::atomic_write(*path, core::write_json_compact(record));
}

std::optional<std::string> load_studio_voice() { return record_text("from"); }

std::optional<std::string> load_studio_voice_name() { return record_text("name"); }

void forget_studio_voice(const VoiceBackend& backend) {
  if (auto path = studio_voice_file()) {
    std::error_code ignored;
    fs::remove(*path, ignored);
  }
  speech::set_cloned_cloud_voice(std::nullopt, *backend.catalogue);
  forget_voice_previews(speech::kClonedVoiceId);
}

Result<core::Json> call_my_voice_function(core::Json request, std::uint64_t time_limit_s,
                                          const VoiceBackend& backend) {
  if (!backend.device) return fail_with("ElevenLabs needs this computer's id, which could not be read");
  request["device"] = *backend.device;
  auto reply = net::call_backend_function(kFunction, request, time_limit_s);
  if (!reply) return fail_with(std::move(reply).error());
  return std::move(*reply);
}

Result<void> make_studio_voice(std::string_view id, const VoiceBackend& backend) {
  auto voice = find_my_voice(id);
  if (!voice) return fail_with(std::string(kVoiceGone));
  auto folder = my_voice_folder(voice->id);
  if (!folder) return fail_with(std::string(kVoiceGone));
  fs::path audio_file = *folder / "recordings.wav";
  if (!regular_file(audio_file)) audio_file = *folder / "reference.wav";
  if (!regular_file(audio_file)) return fail_with(std::string(kVoiceGone));

  auto audio = media::decode_audio(audio_file, 24000, 1, std::nullopt);
  if (!audio) return fail_with("Could not read your voice: " + audio.error().display());
  const std::vector<float>& samples = *audio->samples;
  const std::size_t kept = std::min(samples.size(), kStudioVoiceSampleLimit);
  KR_TRY_ASSIGN(const std::string wav, audio::wav_bytes(24000, std::span<const float>(samples.data(), kept)));

  core::Json request = action("create");
  request["consent"] = true;
  request["clean"] = false;
  request["name"] = voice->name;
  request["samples"] = core::Json::array({core::base64_encode(wav)});
  KR_TRY_ASSIGN(const core::Json reply, call_my_voice_function(std::move(request), kCreateSeconds, backend));

  const std::string studio_name = reply_voice_name(reply).value_or(voice->name);
  save_studio_voice(voice->id, studio_name);
  forget_voice_previews(speech::kClonedVoiceId);
  speech::set_cloned_cloud_voice(studio_name, *backend.catalogue);
  log()->info("studio voice made");
  return {};
}

Result<void> delete_studio_voice(const VoiceBackend& backend) {
  KR_TRY(call_my_voice_function(action("delete"), kChangeSeconds, backend));
  forget_studio_voice(backend);
  log()->info("studio voice deleted");
  return {};
}

Result<void> send_studio_voice_rename(std::string_view name, const VoiceBackend& backend) {
  core::Json request = action("rename");
  request["name"] = std::string(name);
  KR_TRY(call_my_voice_function(std::move(request), kChangeSeconds, backend));
  return {};
}

Result<bool> rename_studio_voice(std::string_view id, std::string_view name, const VoiceBackend& backend) {
  if (load_studio_voice() != id) return false;
  save_studio_voice(id, name);
  speech::set_cloned_cloud_voice(name, *backend.catalogue);
  const bool started = detach_job("studio voice rename", [name = std::string(name), backend] {
    if (auto sent = send_studio_voice_rename(name, backend); !sent) {
      log()->warn("studio voice not renamed: {}", sent.error().text());
    }
  });
  if (!started) return fail_with(std::string(kNoThread));
  return true;
}

void start_studio_voice_cleanup(const VoiceBackend& backend) {
  (void)detach_job("studio voice cleanup", [backend] {
    if (auto deleted = delete_studio_voice(backend); !deleted) {
      log()->warn("studio voice not deleted: {}", deleted.error().text());
    }
  });
}

void seed_studio_voice_entry(const VoiceBackend& backend) {
  if (auto name = load_studio_voice_name()) speech::set_cloned_cloud_voice(*name, *backend.catalogue);
}

void check_studio_voice_status(StudioVoiceStatus& status, const VoiceBackend& backend) {
  auto reply = call_my_voice_function(action("status"), kStatusSeconds, backend);
  if (!reply) {
    log()->info("studio voice status not loaded: {}", reply.error().text());
    return;
  }
  bool enabled = false;
  if (reply->is_object()) {
    auto it = reply->find("enabled");
    enabled = it != reply->end() && it->is_boolean() && it->get<bool>();
  }
  status.set_enabled(enabled);
  if (auto name = reply_voice_name(*reply)) {
    speech::set_cloned_cloud_voice(*name, *backend.catalogue);
  } else {
    forget_studio_voice(backend);
  }
}

void start_studio_voice_status() {
  static std::once_flag once;
  std::call_once(once, [] {
    const VoiceBackend& backend = process_voice_backend();
    seed_studio_voice_entry(backend);
    (void)detach_job("studio voice status", [backend] { check_studio_voice_status(process_studio_voice_status(), backend); });
  });
}

bool studio_voice_job_running(const StudioVoiceJob& job) { return job.running.has_value(); }

bool start_studio_voice_make(StudioVoiceJob& job, std::string id, const VoiceBackend& backend) {
  return start_panel_job(job, "studio voice make",
                         [id = std::move(id), backend] { return make_studio_voice(id, backend); });
}

bool start_studio_voice_remove(StudioVoiceJob& job, const VoiceBackend& backend) {
  return start_panel_job(job, "studio voice remove", [backend] { return delete_studio_voice(backend); });
}

bool poll_studio_voice_job(StudioVoiceJob& job) {
  if (!job.running) return false;
  auto received = job.running->try_recv();
  if (received.status == core::RecvStatus::Empty) return false;
  if (received.status == core::RecvStatus::Value && !*received.value) {
    job.last_error = received.value->error().text();
  } else {
    job.last_error.reset();
  }
  job.running.reset();
  return true;
}

Result<void> delete_my_voice(std::string_view id, const VoiceBackend& backend) {
  auto folder = my_voice_folder(id);
  if (!folder) return {};
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(*folder, ec))) return {};
  forget_voice_previews(id);
  if (load_studio_voice() == id) start_studio_voice_cleanup(backend);
  fs::remove_all(*folder, ec);
  if (ec) return fail_with("Could not delete your voice: " + ec.message());
  return {};
}

}  // namespace kr::library
