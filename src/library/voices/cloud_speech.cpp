#include "library/voices/cloud_speech.hpp"

#include <cmath>
#include <utility>

#include "core/base64.hpp"
#include "net/backend.hpp"
#include "speech/cloud_voices.hpp"
#include "library/voices/studio_voice.hpp"

namespace kr::library {
namespace {

constexpr std::uint64_t kSpeechSeconds = 180;
constexpr std::uint16_t kPutAway = 409;
constexpr std::uint16_t kUnknown = 404;

}  // namespace

std::string backend_voice_name(std::string_view voice_id) {
  return voice_id == speech::kClonedVoiceId ? std::string("my_voice") : std::string(voice_id);
}

core::Json cloud_speech_request(std::string_view device, std::string_view text, std::string_view voice_id,
                                double speed, std::optional<std::string_view> language) {
  core::Json body = core::Json::object();
  body["device"] = std::string(device);
  body["voice"] = backend_voice_name(voice_id);
  body["text"] = std::string(text);
  body["speed"] = std::isfinite(speed) ? core::Json(speed) : core::Json(nullptr);
  if (language) body["language"] = std::string(*language);
  return body;
}

Result<speech::SpeechAudio> speak_with_cloud_voice(std::string_view text, std::string_view voice_id, double speed,
                                                   std::optional<std::string_view> language,
                                                   const VoiceBackend& backend) {
  if (!backend.device) return fail_with("ElevenLabs voices need this computer's id, which could not be read");
  const core::Json body = cloud_speech_request(*backend.device, text, voice_id, speed, language);
  KR_TRY_ASSIGN(core::Json reply, post_voice_request("voice", body, kSpeechSeconds, voice_id, backend));
  KR_TRY_ASSIGN(const std::string pcm, reply_audio_bytes(reply));
  auto alignment = reply.find("alignment");
  const speech::CharacterAlignment timing =
      speech::parse_voice_reply_alignment(alignment == reply.end() ? core::Json(nullptr) : std::move(*alignment));
  return speech::decode_cloud_speech(pcm, timing);
}

Result<core::Json> post_voice_request(std::string_view function, const core::Json& body, std::uint64_t time_limit_s,
                                      std::optional<std::string_view> voice_id, const VoiceBackend& backend) {
  if (voice_id == speech::kClonedVoiceId) return post_studio_voice_request(function, body, time_limit_s, backend);
  auto reply = net::call_backend_function(function, body, time_limit_s);
  if (!reply) return fail_with(std::move(reply).error());
  return std::move(*reply);
}

Result<std::string> reply_audio_bytes(const core::Json& reply) {
  if (!reply.is_object()) return fail_with("ElevenLabs returned no audio");
  auto audio = reply.find("audio");
  if (audio == reply.end() || !audio->is_string()) return fail_with("ElevenLabs returned no audio");
  return core::base64_decode(audio->get_ref<const std::string&>());
}

Result<core::Json> post_studio_voice_request(std::string_view function, const core::Json& body,
                                             std::uint64_t time_limit_s, const VoiceBackend& backend) {
  auto reply = net::backend_post_json(function, body, time_limit_s);
  if (reply) return std::move(*reply);
  if (reply.error().status == kPutAway) {
    auto from = load_studio_voice();
    if (!from) {
      return fail_with(
          "Your studio voice was put away after a while unused, and the voice it was made from is not on this "
          "computer. Make it again under Narration → My voice.");
    }
    if (auto made = make_studio_voice(*from, backend); !made) {
      return fail_with("Could not make your studio voice again: " + made.error().text());
    }
    reply = net::backend_post_json(function, body, time_limit_s);
    if (!reply) return fail_with(std::move(reply).error().message);
    return std::move(*reply);
  }
  if (reply.error().status == kUnknown) forget_studio_voice(backend);
  return fail_with(std::move(reply).error().message);
}

}  // namespace kr::library
