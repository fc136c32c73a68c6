#pragma once
// The cloud voices: the catalogue of the voices the backend's speech
// provider reads narration with, the user's voice cloned by the provider,
// the narration languages with the sentence each voice preview reads, and
// the decoding of a spoken reply into speech audio with word times.
//
// The catalogue starts as a built-in table of 59 voices, which the backend's
// own list may replace as a whole. Readers get snapshots: a list and its
// entries stay valid as long as anyone holds them, even after the catalogue
// has been replaced, and nothing is ever changed in place.

#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "speech/speech_audio.hpp"

namespace kr::speech {

// One cloud voice.
struct CloudVoice {
  // "el_" and a name; the backend maps it to the provider's voice.
  std::string id;
  std::string name;
  // A short characterisation shown beside the name (may be empty).
  std::string description;
  // A language code, or none for a voice not tied to a language.
  std::optional<std::string> language;
  bool female = false;
};

using CloudVoiceRef = std::shared_ptr<const CloudVoice>;
using CloudVoiceList = std::shared_ptr<const std::vector<CloudVoiceRef>>;

// The id of the user's cloned voice.
inline constexpr std::string_view kClonedVoiceId = "el_my_voice";

// A catalogue of cloud voices and the cloned voice, each behind its own
// read-write lock, held only to copy or swap a reference. The program uses
// the process's one (`process_cloud_voices`); tests make their own.
class CloudVoiceCatalogue {
 public:
  // The built-in table, no cloned voice.
  CloudVoiceCatalogue();
  CloudVoiceCatalogue(const CloudVoiceCatalogue&) = delete;
  CloudVoiceCatalogue& operator=(const CloudVoiceCatalogue&) = delete;

  CloudVoiceList voices() const;
  void replace_voices(CloudVoiceList voices);
  CloudVoiceRef cloned() const;
  void replace_cloned(CloudVoiceRef cloned);

 private:
  mutable std::shared_mutex voices_lock_;
  CloudVoiceList voices_;
  mutable std::shared_mutex cloned_lock_;
  CloudVoiceRef cloned_;
};

// The catalogue of the process.
CloudVoiceCatalogue& process_cloud_voices();

// The built-in table: the eight core voices without a language (Eric to
// Jessica), then four voices for each of hi, es, fr, de, it, pt, nl (three),
// pl, tr, ar, ja, ko and zh.
CloudVoiceList builtin_cloud_voices();

// The current list of voices.
CloudVoiceList cloud_voice_list(const CloudVoiceCatalogue& catalogue = process_cloud_voices());

// The voices to offer for `code` ("en" when none): for "en" its own voices
// followed by every voice without a language; for another code its own
// voices, or when it has none every voice without a language. In catalogue
// order; the cloned voice is never among them.
std::vector<CloudVoiceRef> cloud_voices_for_language(std::optional<std::string_view> code,
                                                     const CloudVoiceCatalogue& catalogue = process_cloud_voices());

// The catalogue's voice with exactly this id, else the cloned voice when it
// is set and the id is "el_my_voice", else null.
CloudVoiceRef find_cloud_voice(std::string_view id, const CloudVoiceCatalogue& catalogue = process_cloud_voices());

// Replaces the catalogue with the voices of the backend's voice list: an
// object whose "voices" array holds objects with "id", "name" and the
// optional "language", "style" (the description) and "female". An element is
// taken when its id is "el_" and at most 64 ASCII letters, digits and "_"
// (the id names cache files), its name is a text, its id is not
// "el_my_voice" and not taken already. Returns false, changing nothing, for a
// reply of another shape or one that lacks any of the eight core voices.
bool apply_backend_voice_list(core::Json reply, CloudVoiceCatalogue& catalogue = process_cloud_voices());

// Sets, renames or clears (`name` none) the cloned voice: "el_my_voice" with
// the name the provider gave it. The same name again, or clearing when none
// is set, keeps the entry there is.
void set_cloned_cloud_voice(std::optional<std::string_view> name,
                            CloudVoiceCatalogue& catalogue = process_cloud_voices());

// The cloned voice, or null.
CloudVoiceRef cloned_cloud_voice(const CloudVoiceCatalogue& catalogue = process_cloud_voices());

// A narration language and the sentence voice previews read in it.
struct VoiceLanguage {
  std::string_view code;    // two letters
  std::string_view name;    // in English
  std::string_view sample;
};

// The 14 narration languages: en, es, fr, de, it, pt, nl, pl, tr, ar, hi, ja,
// ko, zh.
std::span<const VoiceLanguage> voice_languages();

// The language with exactly this code, or null.
const VoiceLanguage* find_voice_language(std::string_view code);

// The provider's timing of every character of a spoken text: three parallel
// lists, times in seconds from the start of the audio.
struct CharacterAlignment {
  std::vector<std::string> characters;
  std::vector<double> starts;
  std::vector<double> ends;
};

// Reads the "alignment" object of a spoken reply: "characters" (texts; other
// elements as empty texts), "character_start_times_seconds" and
// "character_end_times_seconds" (numbers; other elements as 0). Whatever is
// missing or of another shape gives empty lists.
CharacterAlignment parse_voice_reply_alignment(core::Json value);

// The words of an alignment, times in milliseconds: characters run together
// into words between white space; every kana or ideograph is a word of its
// own; CJK and fullwidth punctuation joins the word before it. Lists of
// unequal length are cut to the shortest.
std::vector<WordTiming> words_from_character_times(const CharacterAlignment& alignment);

// The speech of a reply: 16-bit little-endian mono PCM (taken as 24000 Hz; an
// odd last byte is ignored) brought to a peak of 0.89 unless silent, with the
// alignment's words. Error: "ElevenLabs returned no audio" for fewer than two
// bytes.
Result<SpeechAudio> decode_cloud_speech(std::string_view pcm, const CharacterAlignment& alignment);

}  // namespace kr::speech
