#include "speech/cloud_voices.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>

#include "core/utf8.hpp"

namespace kr::speech {
namespace {

struct BuiltinVoice {
  std::string_view id;
  std::string_view name;
  std::string_view description;
  std::string_view language;  // empty: none
  bool female;
};

constexpr std::array<std::string_view, 8> kCoreVoiceIds = {"el_eric",  "el_brian",   "el_george", "el_daniel",
                                                           "el_sarah", "el_matilda", "el_alice",  "el_jessica"};

constexpr std::array<BuiltinVoice, 59> kBuiltinVoices = {{
    {"el_eric", "Eric", "smooth, trustworthy", "", false},
    {"el_brian", "Brian", "deep, resonant narrator", "", false},
    {"el_george", "George", "warm British storyteller", "", false},
    {"el_daniel", "Daniel", "steady British broadcaster", "", false},
    {"el_sarah", "Sarah", "mature, confident", "", true},
    {"el_matilda", "Matilda", "knowledgeable, professional", "", true},
    {"el_alice", "Alice", "clear British educator", "", true},
    {"el_jessica", "Jessica", "playful, bright", "", true},
    {"el_hi_raghav", "Raghav", "friendly, conversational", "hi", false},
    {"el_hi_viraj", "Viraj", "calm, confident narrator", "hi", false},
    {"el_hi_monika", "Monika", "warm, expressive", "hi", true},
    {"el_hi_kanika", "Kanika", "bright, engaging", "hi", true},
    {"el_es_alberto", "Alberto", "warm Latin American narrator", "es", false},
    {"el_es_aaron", "Aarón", "clear, professional Castilian", "es", false},
    {"el_es_tatiana", "Tatiana", "soft, friendly", "es", true},
    {"el_es_jhenny", "Jhenny", "lively, upbeat", "es", true},
    {"el_fr_nicolas", "Nicolas", "calm, articulate", "fr", false},
    {"el_fr_guillaume", "Guillaume", "deep, steady narrator", "fr", false},
    {"el_fr_jeanne", "Jeanne", "gentle, clear", "fr", true},
    {"el_fr_victoria", "Victoria", "confident presenter", "fr", true},
    {"el_de_johannes", "Johannes", "clear, trustworthy", "de", false},
    {"el_de_otto", "Otto", "deep, calm narrator", "de", false},
    {"el_de_leonie", "Leonie", "friendly, natural", "de", true},
    {"el_de_annika", "Annika", "bright, professional", "de", true},
    {"el_it_marco", "Marco", "warm storyteller", "it", false},
    {"el_it_thomas", "Thomas", "clear, confident", "it", false},
    {"el_it_violetta", "Violetta", "expressive, lively", "it", true},
    {"el_it_manuela", "Manuela", "calm, soothing", "it", true},
    {"el_pt_sandro", "Sandro", "smooth Brazilian narrator", "pt", false},
    {"el_pt_matheus", "Matheus", "friendly, casual", "pt", false},
    {"el_pt_amanda", "Amanda", "bright, clear", "pt", true},
    {"el_pt_ana", "Ana", "warm, professional", "pt", true},
    {"el_nl_ido", "Ido", "steady, natural", "nl", false},
    {"el_nl_arjen", "Arjen", "warm narrator", "nl", false},
    {"el_nl_petra", "Petra", "clear, friendly", "nl", true},
    {"el_pl_pawel", "Paweł", "calm, deep narrator", "pl", false},
    {"el_pl_adam", "Adam", "clear, confident", "pl", false},
    {"el_pl_joanna", "Joanna", "warm, natural", "pl", true},
    {"el_pl_magdalena", "Magdalena", "bright presenter", "pl", true},
    {"el_tr_aliburak", "Ali Burak", "deep, steady", "tr", false},
    {"el_tr_ahmet", "Ahmet", "friendly narrator", "tr", false},
    {"el_tr_derya", "Derya", "soft, clear", "tr", true},
    {"el_tr_deniz", "Deniz", "lively, warm", "tr", true},
    {"el_ar_anas", "Anas", "clear Modern Standard Arabic", "ar", false},
    {"el_ar_ali", "Ali", "deep, calm narrator", "ar", false},
    {"el_ar_ghizlane", "Ghizlane", "warm, expressive", "ar", true},
    {"el_ar_sana", "Sana", "gentle, clear", "ar", true},
    {"el_ja_konoha", "Konoha", "professional explainer", "ja", true},
    {"el_ja_otani", "Otani", "calm, deep narrator", "ja", false},
    {"el_ja_toshi", "Toshi", "friendly, clear", "ja", false},
    {"el_ja_harune", "Harune", "bright, cheerful", "ja", true},
    {"el_ko_hyunbin", "Hyunbin", "steady, warm", "ko", false},
    {"el_ko_gale", "Gale", "calm narrator", "ko", false},
    {"el_ko_jiyoung", "Jiyoung", "friendly, bright", "ko", true},
    {"el_ko_annakim", "Anna Kim", "clear, professional", "ko", true},
    {"el_zh_adrian", "Adrian", "clear Mandarin narrator", "zh", false},
    {"el_zh_evan", "Evan", "warm, natural", "zh", false},
    {"el_zh_annasu", "Anna Su", "gentle, expressive", "zh", true},
    {"el_zh_susan", "Susan", "bright, professional", "zh", true},
}};

constexpr std::array<VoiceLanguage, 14> kVoiceLanguages = {{
    {"en", "English", "Hi! This is how I sound reading your video's narration."},
    {"es", "Spanish", "¡Hola! Así sueno al leer la narración de tu vídeo."},
    {"fr", "French", "Bonjour ! Voici ma voix quand je lis la narration de votre vidéo."},
    {"de", "German", "Hallo! So klinge ich, wenn ich den Sprechertext deines Videos lese."},
    {"it", "Italian", "Ciao! Ecco come suono quando leggo la narrazione del tuo video."},
    {"pt", "Portuguese", "Olá! É assim que eu soo lendo a narração do seu vídeo."},
    {"nl", "Dutch", "Hallo! Zo klink ik als ik de voice-over van je video voorlees."},
    {"pl", "Polish", "Cześć! Tak brzmię, czytając narrację do Twojego filmu."},
    {"tr", "Turkish", "Merhaba! Videonuzun anlatımını okurken sesim böyle duyuluyor."},
    {"ar", "Arabic", "مرحبًا! هكذا يبدو صوتي عندما أقرأ التعليق الصوتي لمقطع الفيديو الخاص بك."},
    {"hi", "Hindi", "नमस्ते! आपके वीडियो का नैरेशन पढ़ते हुए मेरी आवाज़ ऐसी लगती है।"},
    {"ja", "Japanese", "こんにちは！あなたの動画のナレーションを読むと、こんな声になります。"},
    {"ko", "Korean", "안녕하세요! 영상 내레이션을 읽으면 이런 목소리가 나요."},
    {"zh", "Chinese", "你好！这就是我朗读你视频旁白时的声音。"},
}};

constexpr std::size_t kMaxIdNameLength = 64;
constexpr float kCloudSpeechPeak = 0.89f;

// "el_" and at most 64 ASCII letters, digits and "_": ids become file names.
bool is_cloud_voice_id(std::string_view id) {
  if (!id.starts_with("el_") || id.size() > 3 + kMaxIdNameLength) return false;
  return std::all_of(id.begin() + 3, id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

const std::string* text_member(const core::Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return nullptr;
  return found->get_ptr<const std::string*>();
}

// A backend list element as a voice, or null when it is not taken.
CloudVoiceRef voice_from_backend(const core::Json& element) {
  if (!element.is_object()) return nullptr;
  const std::string* id = text_member(element, "id");
  const std::string* name = text_member(element, "name");
  if (!id || !name || !is_cloud_voice_id(*id) || *id == kClonedVoiceId) return nullptr;
  auto voice = std::make_shared<CloudVoice>();
  voice->id = *id;
  voice->name = *name;
  if (const std::string* language = text_member(element, "language"); language && !language->empty())
    voice->language = *language;
  if (const std::string* style = text_member(element, "style")) voice->description = *style;
  if (const auto female = element.find("female"); female != element.end() && female->is_boolean())
    voice->female = female->get<bool>();
  return voice;
}

bool in_ranges(char32_t c, std::initializer_list<std::pair<char32_t, char32_t>> ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [c](const auto& r) { return c >= r.first && c <= r.second; });
}

bool is_wide_punctuation(char32_t c) {
  return in_ranges(c, {{0x3000, 0x303F}, {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65}});
}

bool is_kana_or_ideograph(char32_t c) {
  return in_ranges(c, {{0x3040, 0x30FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}});
}

// True for a text of white space alone (or none).
bool is_blank(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (!core::is_unicode_white_space(core::next_code_point(text, i))) return false;
  }
  return true;
}

char32_t first_code_point(std::string_view text) {
  std::size_t i = 0;
  return core::next_code_point(text, i);
}

char32_t last_code_point(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return core::next_code_point(text, start);
}

std::vector<std::string> text_list(const core::Json& object, const char* key) {
  std::vector<std::string> out;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array()) return out;
  out.reserve(found->size());
  for (const auto& element : *found) out.push_back(element.is_string() ? element.get<std::string>() : std::string());
  return out;
}

std::vector<double> number_list(const core::Json& object, const char* key) {
  std::vector<double> out;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array()) return out;
  out.reserve(found->size());
  for (const auto& element : *found) out.push_back(element.is_number() ? element.get<double>() : 0.0);
  return out;
}

}  // namespace

CloudVoiceList builtin_cloud_voices() {
  auto list = std::make_shared<std::vector<CloudVoiceRef>>();
  list->reserve(kBuiltinVoices.size());
  for (const auto& row : kBuiltinVoices) {
    auto voice = std::make_shared<CloudVoice>();
    voice->id = row.id;
    voice->name = row.name;
    voice->description = row.description;
    if (!row.language.empty()) voice->language = std::string(row.language);
    voice->female = row.female;
    list->push_back(std::move(voice));
  }
  return list;
}

CloudVoiceCatalogue::CloudVoiceCatalogue() : voices_(builtin_cloud_voices()) {}

CloudVoiceList CloudVoiceCatalogue::voices() const {
  std::shared_lock lock(voices_lock_);
  return voices_;
}

void CloudVoiceCatalogue::replace_voices(CloudVoiceList voices) {
  std::unique_lock lock(voices_lock_);
  voices_.swap(voices);
}

CloudVoiceRef CloudVoiceCatalogue::cloned() const {
  std::shared_lock lock(cloned_lock_);
  return cloned_;
}

void CloudVoiceCatalogue::replace_cloned(CloudVoiceRef cloned) {
  std::unique_lock lock(cloned_lock_);
  cloned_.swap(cloned);
}

CloudVoiceCatalogue& process_cloud_voices() {
  static CloudVoiceCatalogue catalogue;
  return catalogue;
}

CloudVoiceList cloud_voice_list(const CloudVoiceCatalogue& catalogue) { return catalogue.voices(); }

std::vector<CloudVoiceRef> cloud_voices_for_language(std::optional<std::string_view> code,
                                                     const CloudVoiceCatalogue& catalogue) {
  const std::string_view wanted = code.value_or("en");
  const CloudVoiceList voices = catalogue.voices();
  std::vector<CloudVoiceRef> tagged;
  std::vector<CloudVoiceRef> untagged;
  for (const auto& voice : *voices) {
    if (!voice->language) untagged.push_back(voice);
    else if (*voice->language == wanted) tagged.push_back(voice);
  }
  if (wanted == "en") {
    tagged.insert(tagged.end(), untagged.begin(), untagged.end());
    return tagged;
  }
  return tagged.empty() ? untagged : tagged;
}

CloudVoiceRef find_cloud_voice(std::string_view id, const CloudVoiceCatalogue& catalogue) {
  const CloudVoiceList voices = catalogue.voices();
  for (const auto& voice : *voices) {
    if (voice->id == id) return voice;
  }
  CloudVoiceRef cloned = catalogue.cloned();
  if (cloned && cloned->id == id) return cloned;
  return nullptr;
}

bool apply_backend_voice_list(core::Json reply, CloudVoiceCatalogue& catalogue) {
  if (!reply.is_object()) return false;
  const auto array = reply.find("voices");
  if (array == reply.end() || !array->is_array()) return false;
  auto list = std::make_shared<std::vector<CloudVoiceRef>>();
  for (const auto& element : *array) {
    CloudVoiceRef voice = voice_from_backend(element);
    if (!voice) continue;
    const bool taken =
        std::any_of(list->begin(), list->end(), [&](const CloudVoiceRef& v) { return v->id == voice->id; });
    if (!taken) list->push_back(std::move(voice));
  }
  for (std::string_view core_id : kCoreVoiceIds) {
    if (std::none_of(list->begin(), list->end(), [&](const CloudVoiceRef& v) { return v->id == core_id; }))
      return false;
  }
  catalogue.replace_voices(std::move(list));
  return true;
}

void set_cloned_cloud_voice(std::optional<std::string_view> name, CloudVoiceCatalogue& catalogue) {
  const CloudVoiceRef current = catalogue.cloned();
  if (!name) {
    if (current) catalogue.replace_cloned(nullptr);
    return;
  }
  if (current && current->name == *name) return;
  auto voice = std::make_shared<CloudVoice>();
  voice->id = kClonedVoiceId;
  voice->name = *name;
  voice->description = "your own voice, cloned by ElevenLabs";
  catalogue.replace_cloned(std::move(voice));
}

CloudVoiceRef cloned_cloud_voice(const CloudVoiceCatalogue& catalogue) { return catalogue.cloned(); }

std::span<const VoiceLanguage> voice_languages() { return kVoiceLanguages; }

const VoiceLanguage* find_voice_language(std::string_view code) {
  for (const auto& language : kVoiceLanguages) {
    if (language.code == code) return &language;
  }
  return nullptr;
}

CharacterAlignment parse_voice_reply_alignment(core::Json value) {
  CharacterAlignment alignment;
  if (!value.is_object()) return alignment;
  alignment.characters = text_list(value, "characters");
  alignment.starts = number_list(value, "character_start_times_seconds");
  alignment.ends = number_list(value, "character_end_times_seconds");
  return alignment;
}

std::vector<WordTiming> words_from_character_times(const CharacterAlignment& alignment) {
  const std::size_t n =
      std::min({alignment.characters.size(), alignment.starts.size(), alignment.ends.size()});
  std::vector<WordTiming> words;
  // The word being collected, when `has_open`.
  WordTiming open;
  bool has_open = false;
  const auto close = [&] {
    if (has_open) words.push_back(std::move(open));
    has_open = false;
  };
  const auto start_word = [&](const std::string& c, double start, double end) {
    open = WordTiming{c, start, end};
    has_open = true;
  };
  const auto extend = [](WordTiming& word, const std::string& c, double end) {
    word.text += c;
    word.end_ms = std::max(word.end_ms, end);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& c = alignment.characters[i];
    const double start = alignment.starts[i] * 1000.0;
    const double end = alignment.ends[i] * 1000.0;
    if (is_blank(c)) {
      close();
      continue;
    }
    const char32_t first = first_code_point(c);
    if (is_wide_punctuation(first)) {
      if (has_open) extend(open, c, end);
      else if (!words.empty()) extend(words.back(), c, end);
      else start_word(c, start, end);
    } else if (is_kana_or_ideograph(first)) {
      close();
      words.push_back({c, start, end});
    } else if (!has_open) {
      start_word(c, start, end);
    } else if (is_kana_or_ideograph(last_code_point(open.text))) {
      close();
      start_word(c, start, end);
    } else {
      extend(open, c, end);
    }
  }
  close();
  return words;
}

Result<SpeechAudio> decode_cloud_speech(std::string_view pcm, const CharacterAlignment& alignment) {
  if (pcm.size() < 2) return fail_with("ElevenLabs returned no audio");
  SpeechAudio audio;
  audio.samples.resize(pcm.size() / 2);
  float peak = 0.0f;
  for (std::size_t i = 0; i < audio.samples.size(); ++i) {
    const auto low = static_cast<std::uint16_t>(static_cast<unsigned char>(pcm[2 * i]));
    const auto high = static_cast<std::uint16_t>(static_cast<unsigned char>(pcm[2 * i + 1]));
    const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    const float sample = static_cast<float>(value) / 32768.0f;
    audio.samples[i] = sample;
    peak = std::max(peak, std::fabs(sample));
  }
  if (peak > 0.0f) {
    const float gain = kCloudSpeechPeak / peak;
    for (float& s : audio.samples) s *= gain;
  }
  audio.words = words_from_character_times(alignment);
  return audio;
}

}  // namespace kr::speech
