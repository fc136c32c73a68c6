#pragma once
// The `audio` section of the editing configuration: microphone, system sound,
// background music, click sound and the narration settings last used.

#include <optional>
#include <string>

#include "project/record.hpp"

namespace kr::project {

struct AudioConfig {
  double volume = 0;  // microphone gain; 1 leaves it unchanged
  bool muteMicrophone = false;
  std::string microphoneAudioPreset;  // "voice", "noise-reduction", "podcast"
  bool muteSystemAudio = false;
  double backgroundAudioVolume = 0;
  std::optional<std::string> backgroundAudioFileName;
  bool muteBackgroundAudio = false;
  bool muteExternalDeviceAudio = false;
  std::optional<std::string> clickSoundEffect;  // "apple-magic-mouse", "logitech-mx-master"
  double clickSoundEffectVolume = 0;
  std::optional<double> krMicrophoneBoostDb;
  std::optional<std::string> krNarrationVoice;
  std::optional<double> krNarrationSpeed;
  std::optional<std::string> krNarrationLanguage;  // "de", "ja", ...
  JsonMap extra;
};

// Reads the object under `audio`: the six optional keys may be missing or
// null; the others are required; other keys are kept.
ReadResult<AudioConfig> deserialize_audio_config(Json value);
// `backgroundAudioFileName` and `clickSoundEffect` as null when absent, the
// four `kr` keys only when present, then the extras.
Json serialize_audio_config(const AudioConfig& audio);

template <>
struct JsonCodec<AudioConfig> : CodecOf<deserialize_audio_config, serialize_audio_config> {};

// The narration language that the narration panel and agent requests pass on:
// `krNarrationLanguage` trimmed of Unicode white space when it is 2 or 3
// lower-case ASCII letters and not "en"; nothing (English) otherwise.
std::optional<std::string> narration_language_code(const AudioConfig& audio);

}  // namespace kr::project
