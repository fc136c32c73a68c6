#include "speech/kokoro.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/project_error.hpp"
#include "core/utf8.hpp"
#include "speech/engine_cache.hpp"
#include "speech/text_case.hpp"

namespace kr::speech {
namespace {

namespace fs = std::filesystem;

// The published Kokoro v1.0 vocabulary, in its own order.
constexpr std::string_view kVocabularyJson = R"json({
    ";":1,":":2,",":3,".":4,"!":5,"?":6,
    "\u2014":9,"\u2026":10,"\"":11,"(":12,")":13,"\u201C":14,
    "\u201D":15," ":16,"\u0303":17,"\u02A3":18,"\u02A5":19,"\u02A6":20,
    "\u02A8":21,"\u1D5D":22,"\uAB67":23,"A":24,"I":25,"O":31,
    "Q":33,"S":35,"T":36,"W":39,"Y":41,"\u1D4A":42,
    "a":43,"b":44,"c":45,"d":46,"e":47,"f":48,
    "h":50,"i":51,"j":52,"k":53,"l":54,"m":55,
    "n":56,"o":57,"p":58,"q":59,"r":60,"s":61,
    "t":62,"u":63,"v":64,"w":65,"x":66,"y":67,
    "z":68,"\u0251":69,"\u0250":70,"\u0252":71,"\u00E6":72,"\u03B2":75,
    "\u0254":76,"\u0255":77,"\u00E7":78,"\u0256":80,"\u00F0":81,"\u02A4":82,
    "\u0259":83,"\u025A":85,"\u025B":86,"\u025C":87,"\u025F":90,"\u0261":92,
    "\u0265":99,"\u0268":101,"\u026A":102,"\u029D":103,"\u026F":110,"\u0270":111,
    "\u014B":112,"\u0273":113,"\u0272":114,"\u0274":115,"\u00F8":116,"\u0278":118,
    "\u03B8":119,"\u0153":120,"\u0279":123,"\u027E":125,"\u027B":126,"\u0281":128,
    "\u027D":129,"\u0282":130,"\u0283":131,"\u0288":132,"\u02A7":133,"\u028A":135,
    "\u028B":136,"\u028C":138,"\u0263":139,"\u0264":140,"\u03C7":142,"\u028E":143,
    "\u0292":147,"\u0294":148,"\u02C8":156,"\u02CC":157,"\u02D0":158,"\u02B0":162,
    "\u02B2":164,"\u2193":169,"\u2192":171,"\u2197":172,"\u2198":173,"\u1D7B":177
})json";

// The vocabulary of a JSON object of character to id: the first character
// of each key (empty keys passed over) to its value when that is an integer
// of 64 bits; a later key with the same first character replaces an earlier.
PhonemeVocabulary vocabulary_from_json(std::string_view text) {
  PhonemeVocabulary vocabulary;
  auto parsed = core::parse_json(text);
  if (!parsed || !parsed->is_object()) return vocabulary;
  for (const auto& [key, value] : parsed->items()) {
    if (key.empty()) continue;
    std::int64_t id = 0;
    if (value.is_number_integer() && !value.is_number_unsigned()) id = value.get<std::int64_t>();
    else if (value.is_number_unsigned() && value.get<std::uint64_t>() <= INT64_MAX)
      id = static_cast<std::int64_t>(value.get<std::uint64_t>());
    else continue;
    std::size_t i = 0;
    vocabulary.insert_or_assign(core::next_code_point(key, i), id);
  }
  return vocabulary;
}

// One lexicon file as UTF-8 text; errors name the file alone.
Result<std::string> read_lexicon_file(const fs::path& folder, std::string_view name) {
  auto bytes = core::read_file(folder / name);
  if (!bytes) return fail_with("reading " + std::string(name) + ": " + bytes.error().message());
  if (!core::is_valid_utf8(*bytes)) return fail_with("reading " + std::string(name) + ": the file is not UTF-8 text");
  return std::move(*bytes);
}

int session_threads() {
  const unsigned reported = std::thread::hardware_concurrency();
  if (reported == 0) return 4;
  return static_cast<int>(std::min(reported, 8u));
}

// The byte offset of character `chars` of a UTF-8 string (its size when the
// string is shorter).
std::size_t byte_offset(std::string_view text, std::size_t chars) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < chars && i < text.size(); ++n) core::next_code_point(text, i);
  return i;
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t probe = start;
    if (!core::is_unicode_white_space(core::next_code_point(text, probe))) break;
    end = start;
  }
  return text.substr(0, end);
}

// One cut of `text`, which has more than 400 characters and two words or
// more, at the word boundary nearest the middle.
std::pair<PhonemizedText, PhonemizedText> cut_in_two(PhonemizedText text, std::size_t chars) {
  const auto middle = static_cast<std::int64_t>(chars / 2);
  std::size_t chosen = 0;
  std::int64_t best = INT64_MAX;
  for (std::size_t i = 0; i + 1 < text.words.size(); ++i) {
    const WordSpan& span = text.words[i];
    std::int64_t distance = std::llabs(static_cast<std::int64_t>(span.end) - middle);
    if (!span.text.empty() && span.text.back() == ',') distance >>= 2;
    if (distance < best) {
      best = distance;
      chosen = i;
    }
  }
  const std::size_t cut = text.words[chosen + 1].start;
  const std::size_t cut_byte = byte_offset(text.phonemes, cut);

  PhonemizedText first;
  first.phonemes = std::string(trim_end(std::string_view(text.phonemes).substr(0, cut_byte)));
  first.words.assign(std::make_move_iterator(text.words.begin()),
                     std::make_move_iterator(text.words.begin() + static_cast<std::ptrdiff_t>(chosen) + 1));
  PhonemizedText second;
  second.phonemes = text.phonemes.substr(cut_byte);
  for (std::size_t i = chosen + 1; i < text.words.size(); ++i) {
    WordSpan span = std::move(text.words[i]);
    span.start -= std::min(span.start, cut);
    span.end -= std::min(span.end, cut);
    second.words.push_back(std::move(span));
  }
  return {std::move(first), std::move(second)};
}

// The paragraphs of a text: the parts between two consecutive line feeds,
// trimmed, empty ones left out.
std::vector<std::string_view> paragraphs_of(std::string_view text) {
  std::vector<std::string_view> paragraphs;
  while (true) {
    const std::size_t end = text.find("\n\n");
    std::string_view paragraph = core::trim_unicode_white_space(text.substr(0, end));
    if (!paragraph.empty()) paragraphs.push_back(paragraph);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
  return paragraphs;
}

// The model's input ids for one piece: 0, the ids of the characters the
// vocabulary has, 0.
std::vector<std::int64_t> token_ids(const PhonemeVocabulary& vocabulary, std::string_view phonemes) {
  std::vector<std::int64_t> ids;
  ids.reserve(phonemes.size() + 2);
  ids.push_back(0);
  for (std::size_t i = 0; i < phonemes.size();) {
    const auto found = vocabulary.find(core::next_code_point(phonemes, i));
    if (found != vocabulary.end()) ids.push_back(found->second);
  }
  ids.push_back(0);
  return ids;
}

// One model run: the samples of the "waveform" output.
Result<std::vector<float>> run_model(const KokoroEngine& engine, std::vector<std::int64_t> ids,
                                     std::span<const float> style, float speed) {
  const auto count = static_cast<std::int64_t>(ids.size());
  KR_TRY_ASSIGN(auto input_ids, onnx::Tensor::from_int64s(std::move(ids), {1, count}));
  KR_TRY_ASSIGN(auto style_tensor, onnx::Tensor::from_floats(std::vector<float>(style.begin(), style.end()),
                                                             {1, static_cast<std::int64_t>(kStyleWidth)}));
  KR_TRY_ASSIGN(auto speed_tensor, onnx::Tensor::from_floats({speed}, {1}));

  std::lock_guard lock(engine.session_lock);
  KR_TRY_ASSIGN(auto outputs, engine.session->run({{"input_ids", input_ids},
                                                   {"style", style_tensor},
                                                   {"speed", speed_tensor}},
                                                  {"waveform"}));
  auto samples = outputs[0].floats();
  if (!samples) return fail_with("the voice model's \"waveform\" output: " + samples.error().message);
  return std::vector<float>(samples->begin(), samples->end());
}

}  // namespace

const PhonemeVocabulary& kokoro_vocabulary() {
  static const PhonemeVocabulary vocabulary = vocabulary_from_json(kVocabularyJson);
  return vocabulary;
}

Result<std::unique_ptr<KokoroEngine>> load_kokoro_engine(const fs::path& folder) {
  KR_TRY_ASSIGN(const std::string gold, read_lexicon_file(folder, "us_gold.json"));
  KR_TRY_ASSIGN(const std::string silver, read_lexicon_file(folder, "us_silver.json"));
  auto lexicon = build_lexicon(gold, silver);
  if (!lexicon) return fail_with(lexicon.error().display());

  KR_TRY_ASSIGN(auto environment, shared_onnx_environment());
  onnx::SessionSettings settings;
  settings.intra_op_threads = session_threads();
  auto session = onnx::Session::open(std::move(environment), folder / "model.onnx", settings);
  if (!session) return fail_with("loading the voice model: " + session.error().message);

  auto engine = std::make_unique<KokoroEngine>();
  engine->folder = folder;
  engine->lexicon = std::move(*lexicon);
  engine->vocabulary = kokoro_vocabulary();
  engine->session = std::move(*session);
  return engine;
}

Result<std::shared_ptr<const KokoroEngine>> kokoro_engine_for(const fs::path& folder) {
  static FolderEngineCache<KokoroEngine> cache;
  return cache.get(folder, load_kokoro_engine);
}

std::span<const float> VoiceStyle::row_for(std::size_t ids) const {
  const std::size_t last = rows() - 1;
  const std::size_t row = ids == 0 ? 0 : std::min(ids - 1, last);
  return std::span<const float>(values).subspan(row * kStyleWidth, kStyleWidth);
}

Result<VoiceStyle> read_voice_style(const fs::path& path) {
  auto bytes = core::read_file(path);
  if (!bytes) return fail_with("reading " + core::path_display(path) + ": " + bytes.error().message());
  constexpr std::size_t kRowBytes = kStyleWidth * sizeof(float);
  if (bytes->empty() || bytes->size() % kRowBytes != 0)
    return fail_with(core::path_display(path) + " is not a voice file");
  VoiceStyle style;
  style.values.resize(bytes->size() / sizeof(float));
  std::memcpy(style.values.data(), bytes->data(), bytes->size());  // little-endian, as the machine
  return style;
}

std::vector<PhonemizedText> split_long_phonemes(PhonemizedText text) {
  std::vector<PhonemizedText> pieces;
  // Pieces still to look at, the next one last.
  std::vector<PhonemizedText> pending;
  pending.push_back(std::move(text));
  while (!pending.empty()) {
    PhonemizedText piece = std::move(pending.back());
    pending.pop_back();
    const std::size_t chars = char_count(piece.phonemes);
    if (chars <= kMaxPiecePhonemes || piece.words.size() < 2) {
      pieces.push_back(std::move(piece));
      continue;
    }
    auto [first, second] = cut_in_two(std::move(piece), chars);
    pending.push_back(std::move(second));
    pending.push_back(std::move(first));
  }
  return pieces;
}

Result<SpeechAudio> kokoro_synthesize(const KokoroEngine& engine, std::string_view text, const LocalVoice& voice,
                                      float speed, const std::atomic<bool>* cancel) {
  KR_TRY_ASSIGN(const VoiceStyle style,
                read_voice_style(engine.folder / "voices" / (std::string(voice.id) + ".bin")));
  SpeechAudio audio;
  const auto paragraphs = paragraphs_of(text);
  for (std::size_t p = 0; p < paragraphs.size(); ++p) {
    if (p > 0) audio.samples.insert(audio.samples.end(), kParagraphPauseSamples, 0.0f);
    for (const std::string& sentence : split_into_sentences(paragraphs[p])) {
      for (PhonemizedText& piece : split_long_phonemes(phonemize(engine.lexicon, sentence))) {
        if (piece.phonemes.empty()) continue;
        if (cancel && cancel->load()) return fail_with("cancelled");
        std::vector<std::int64_t> ids = token_ids(engine.vocabulary, piece.phonemes);
        const std::span<const float> row = style.row_for(ids.size() - 2);
        KR_TRY_ASSIGN(std::vector<float> samples, run_model(engine, std::move(ids), row, speed));
        TrimmedSpeech trimmed = trim_speech_silence(std::move(samples));

        const double offset_ms = speech_sample_ms(static_cast<double>(audio.samples.size()));
        const double chars = static_cast<double>(std::max<std::size_t>(char_count(piece.phonemes), 1));
        const double spoken_ms = trimmed.speech_end_ms - trimmed.speech_start_ms;
        for (WordSpan& span : piece.words) {
          audio.words.push_back({std::move(span.text),
                                 offset_ms + trimmed.speech_start_ms + static_cast<double>(span.start) * spoken_ms / chars,
                                 offset_ms + trimmed.speech_start_ms + static_cast<double>(span.end) * spoken_ms / chars});
        }
        append_speech_piece(audio, trimmed.samples);
      }
    }
  }
  return finish_speech_pieces(std::move(audio));
}

}  // namespace kr::speech
