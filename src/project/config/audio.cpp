#include "project/config/audio.hpp"

#include "core/utf8.hpp"

namespace kr::project {

template <>
struct RecordSchema<AudioConfig> {
  using R = AudioConfig;
  static constexpr std::string_view name = "AudioConfig";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("volume", &R::volume),
      field("muteMicrophone", &R::muteMicrophone),
      field("microphoneAudioPreset", &R::microphoneAudioPreset),
      field("muteSystemAudio", &R::muteSystemAudio),
      field("backgroundAudioVolume", &R::backgroundAudioVolume),
      field("backgroundAudioFileName", &R::backgroundAudioFileName, Absent::WriteNull),
      field("muteBackgroundAudio", &R::muteBackgroundAudio),
      field("muteExternalDeviceAudio", &R::muteExternalDeviceAudio),
      field("clickSoundEffect", &R::clickSoundEffect, Absent::WriteNull),
      field("clickSoundEffectVolume", &R::clickSoundEffectVolume),
      field("krMicrophoneBoostDb", &R::krMicrophoneBoostDb, Absent::Omit),
      field("krNarrationVoice", &R::krNarrationVoice, Absent::Omit),
      field("krNarrationSpeed", &R::krNarrationSpeed, Absent::Omit),
      field("krNarrationLanguage", &R::krNarrationLanguage, Absent::Omit),
  };
};

ReadResult<AudioConfig> deserialize_audio_config(Json value) {
  return read_record<AudioConfig>(std::move(value));
}

Json serialize_audio_config(const AudioConfig& audio) { return write_record(audio); }

std::optional<std::string> narration_language_code(const AudioConfig& audio) {
  if (!audio.krNarrationLanguage) return std::nullopt;
  const std::string_view code = core::trim_unicode_white_space(*audio.krNarrationLanguage);
  if (code.size() < 2 || code.size() > 3) return std::nullopt;
  for (char c : code) {
    if (c < 'a' || c > 'z') return std::nullopt;
  }
  if (code == "en") return std::nullopt;
  return std::string(code);
}

}  // namespace kr::project
