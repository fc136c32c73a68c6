#include "speech/kokoro.hpp"

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/utf8.hpp"
#include "speech/text_case.hpp"

namespace kr::speech {
namespace {

namespace fs = std::filesystem;

// The stand-in model (tests/fixtures/make_tts_model.py): a 300 Hz tone of
// floor(N * 600 / speed) samples for N input ids, its amplitude the mean of
// the style row; row r of voice v has the mean 0.1 + 0.05 v + 0.001 r.
const fs::path kModel = KR_TTS_MODEL_DIR;
const fs::path kIntModel = KR_TTS_INT_MODEL_DIR;
const LocalVoice& kHeart = *find_local_voice("af_heart");  // voice 3

std::size_t tone_length(std::size_t phoneme_ids, float speed) {
  return static_cast<std::size_t>(std::floor(static_cast<float>(phoneme_ids + 2) * 600.0f / speed));
}

double row_mean(std::size_t voice, std::size_t row) { return 0.1 + 0.05 * voice + 0.001 * row; }

void copy_model(const fs::path& to) {
  fs::create_directories(to);
  fs::copy(kModel, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::shared_ptr<const KokoroEngine> engine_of(const fs::path& folder) {
  auto engine = kokoro_engine_for(folder);
  EXPECT_TRUE(engine) << engine.error().message;
  return engine ? *engine : nullptr;
}

std::size_t ids_of(const std::string& phonemes) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < phonemes.size();) {
    if (kokoro_vocabulary().contains(core::next_code_point(phonemes, i))) ++n;
  }
  return n;
}

// What the synthesis of `paragraphs` (each a list of sentences) must give
// over the tone model: every piece whole (the tone is loud from its second
// sample to its last), the pauses, and the word times from the spans.
struct Expected {
  std::vector<std::pair<std::size_t, std::size_t>> pieces;  // first sample, length
  std::vector<std::size_t> piece_ids;
  std::vector<WordTiming> words;
  std::size_t length = 0;
};

Expected expected_layout(const KokoroEngine& engine, const std::vector<std::vector<std::string>>& paragraphs,
                         float speed) {
  Expected out;
  std::size_t at = 0;
  for (std::size_t p = 0; p < paragraphs.size(); ++p) {
    if (p > 0) at += kParagraphPauseSamples;
    for (const auto& sentence : paragraphs[p]) {
      for (const auto& piece : split_long_phonemes(phonemize(engine.lexicon, sentence))) {
        const std::size_t n = ids_of(piece.phonemes);
        const std::size_t length = tone_length(n, speed);
        const double start_ms = speech_sample_ms(static_cast<double>(at)) + speech_sample_ms(1);
        const double spoken_ms = speech_sample_ms(static_cast<double>(length - 1)) - speech_sample_ms(1);
        const double chars = static_cast<double>(char_count(piece.phonemes));
        for (const auto& span : piece.words)
          out.words.push_back({span.text, start_ms + static_cast<double>(span.start) * spoken_ms / chars,
                               start_ms + static_cast<double>(span.end) * spoken_ms / chars});
        out.pieces.push_back({at, length});
        out.piece_ids.push_back(n);
        at += length + kPiecePauseSamples;
      }
    }
  }
  out.length = at - kPiecePauseSamples;
  return out;
}

void expect_layout(const SpeechAudio& audio, const Expected& expected, std::size_t voice) {
  ASSERT_EQ(audio.samples.size(), expected.length);
  // Silence exactly between the pieces, the tone inside them.
  std::size_t previous_end = 0;
  double loudest_mean = 0;
  for (const auto& [first, length] : expected.pieces) {
    for (std::size_t i = previous_end; i < first; ++i) ASSERT_EQ(audio.samples[i], 0.0f) << i;
    EXPECT_EQ(audio.samples[first], 0.0f);
    EXPECT_NE(audio.samples[first + 1], 0.0f);
    EXPECT_NE(audio.samples[first + length - 1], 0.0f);
    previous_end = first + length;
  }
  for (std::size_t n : expected.piece_ids) loudest_mean = std::max(loudest_mean, row_mean(voice, n - 1));
  // Each piece's peak (a quarter period in) follows its style row.
  float peak = 0;
  for (float s : audio.samples) peak = std::max(peak, std::fabs(s));
  EXPECT_NEAR(peak, 0.89f, 1e-6);
  for (std::size_t k = 0; k < expected.pieces.size(); ++k) {
    const double want = 0.89 * row_mean(voice, expected.piece_ids[k] - 1) / loudest_mean;
    EXPECT_NEAR(audio.samples[expected.pieces[k].first + 20], want, 1e-5) << "piece " << k;
  }
  ASSERT_EQ(audio.words.size(), expected.words.size());
  for (std::size_t i = 0; i < audio.words.size(); ++i) {
    EXPECT_EQ(audio.words[i].text, expected.words[i].text);
    EXPECT_DOUBLE_EQ(audio.words[i].start_ms, expected.words[i].start_ms) << audio.words[i].text;
    EXPECT_DOUBLE_EQ(audio.words[i].end_ms, expected.words[i].end_ms) << audio.words[i].text;
  }
}

// A phonemized text of words made of `lengths` letters "a", one space apart.
PhonemizedText words_of(const std::vector<std::pair<std::string, std::size_t>>& words) {
  PhonemizedText text;
  for (const auto& [written, length] : words) {
    if (!text.phonemes.empty()) text.phonemes += ' ';
    const std::size_t start = text.phonemes.size();
    text.phonemes += std::string(length, 'a');
    text.words.push_back({written, start, start + length});
  }
  return text;
}

std::vector<std::pair<std::string, std::size_t>> twenty_words(std::size_t last_length) {
  std::vector<std::pair<std::string, std::size_t>> words;
  for (int i = 0; i < 19; ++i) words.push_back({"w" + std::to_string(i), 20});
  words.push_back({"last", last_length});
  return words;
}

TEST(KokoroVocabulary, HasThePublishedTableWithoutTheBoundaryId) {
  const auto& vocabulary = kokoro_vocabulary();
  EXPECT_EQ(vocabulary.size(), 114u);
  for (const auto& [c, id] : vocabulary) {
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 177);
  }
  const std::vector<std::pair<char32_t, std::int64_t>> samples = {
      {U';', 1}, {U'"', 11}, {U' ', 16}, {U'\u0303', 17}, {U'A', 24}, {U'ɡ', 92}, {U'ˈ', 156}, {U'ᵻ', 177}};
  for (const auto& [c, id] : samples) EXPECT_EQ(vocabulary.at(c), id) << static_cast<std::uint32_t>(c);
  EXPECT_FALSE(vocabulary.contains(U'g'));  // only the IPA "ɡ"
}

TEST(KokoroVoiceStyle, RowsFollowTheNumberOfIds) {
  auto style = read_voice_style(kModel / "voices" / "af_heart.bin");
  ASSERT_TRUE(style) << style.error().message;
  EXPECT_EQ(style->rows(), 510u);
  const auto row_of = [&](std::span<const float> row) { return (row.data() - style->values.data()) / 256; };
  EXPECT_EQ(row_of(style->row_for(0)), 0);
  EXPECT_EQ(row_of(style->row_for(1)), 0);
  EXPECT_EQ(row_of(style->row_for(2)), 1);
  EXPECT_EQ(row_of(style->row_for(510)), 509);
  EXPECT_EQ(row_of(style->row_for(600)), 509);
  EXPECT_EQ(style->row_for(600).size(), 256u);

  test::TempFolder temp;
  test::write_text(temp / "one-row.bin", std::string(1024, '\0'));
  auto one_row = read_voice_style(temp / "one-row.bin");
  ASSERT_TRUE(one_row);
  EXPECT_EQ(one_row->row_for(600).data(), one_row->values.data());

  for (std::size_t bytes : {0u, 1000u, 2047u}) {
    test::write_text(temp / "odd.bin", std::string(bytes, '\0'));
    auto refused = read_voice_style(temp / "odd.bin");
    ASSERT_FALSE(refused) << bytes;
    EXPECT_EQ(refused.error().message, (temp / "odd.bin").string() + " is not a voice file");
  }
  auto missing = read_voice_style(temp / "missing.bin");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "reading " + (temp / "missing.bin").string() + ": No such file or directory");
}

TEST(KokoroSplit, CutsOnlyAboveFourHundredCharacters) {
  const PhonemizedText four_hundred = words_of(twenty_words(1));
  ASSERT_EQ(char_count(four_hundred.phonemes), 400u);
  ASSERT_EQ(split_long_phonemes(four_hundred).size(), 1u);

  const PhonemizedText long_text = words_of(twenty_words(2));
  ASSERT_EQ(char_count(long_text.phonemes), 401u);
  const auto pieces = split_long_phonemes(long_text);
  ASSERT_EQ(pieces.size(), 2u);
  // The middle is 200: word 9 ends at 209, nearer than word 8 at 188.
  EXPECT_EQ(pieces[0].phonemes, long_text.phonemes.substr(0, 209));
  EXPECT_EQ(pieces[1].phonemes, long_text.phonemes.substr(210));
  ASSERT_EQ(pieces[0].words.size(), 10u);
  EXPECT_EQ(pieces[0].words.back().text, "w9");
  EXPECT_EQ(pieces[0].words.back().end, 209u);
  ASSERT_EQ(pieces[1].words.size(), 10u);
  EXPECT_EQ(pieces[1].words[0].text, "w10");
  EXPECT_EQ(pieces[1].words[0].start, 0u);
  EXPECT_EQ(pieces[1].words.back().end, 191u);
}

TEST(KokoroSplit, ACommaWeighsFourTimesAndLongWordsStayWhole) {
  auto words = twenty_words(2);
  words[7].first = "w7,";  // ends at 167: 33 from the middle, 8 after weighting, against 9
  auto pieces = split_long_phonemes(words_of(words));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].words.back().text, "w7,");
  EXPECT_EQ(char_count(pieces[0].phonemes), 167u);
  words[7].first = "w7";
  words[6].first = "w6,";  // ends at 146: 54 / 4 = 13, which loses to 9
  pieces = split_long_phonemes(words_of(words));
  EXPECT_EQ(pieces[0].words.back().text, "w9");

  const PhonemizedText one_word = words_of({{"long", 450}});
  EXPECT_EQ(split_long_phonemes(one_word).size(), 1u);
  pieces = split_long_phonemes(words_of({{"long", 450}, {"short", 10}, {"end", 10}}));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(char_count(pieces[0].phonemes), 450u);
  EXPECT_EQ(pieces[1].words.size(), 2u);

  // Many cuts keep the order and lose only the spaces at the cuts.
  std::vector<std::pair<std::string, std::size_t>> many;
  for (int i = 0; i < 300; ++i) many.push_back({"w" + std::to_string(i), 5 + i % 7});
  const PhonemizedText big = words_of(many);
  std::string joined;
  std::size_t spans = 0;
  for (const auto& piece : split_long_phonemes(big)) {
    EXPECT_LE(char_count(piece.phonemes), 400u);
    for (const auto& span : piece.words) EXPECT_LE(span.end, char_count(piece.phonemes));
    joined += piece.phonemes;
    spans += piece.words.size();
  }
  std::string without_spaces = big.phonemes;
  std::erase(without_spaces, ' ');
  std::erase(joined, ' ');
  EXPECT_EQ(joined, without_spaces);
  EXPECT_EQ(spans, 300u);
}

TEST(KokoroEngineLoad, FailuresNameTheFileOrTheStep) {
  test::TempFolder temp;
  copy_model(temp.path());
  fs::remove(temp / "us_silver.json");
  auto no_silver = load_kokoro_engine(temp.path());
  ASSERT_FALSE(no_silver);
  EXPECT_EQ(no_silver.error().message, "reading us_silver.json: No such file or directory");

  fs::remove(temp / "us_gold.json");
  auto no_gold = load_kokoro_engine(temp.path());
  ASSERT_FALSE(no_gold);
  EXPECT_EQ(no_gold.error().message, "reading us_gold.json: No such file or directory");

  test::write_text(temp / "us_gold.json", "{\"caf\xE9\": \"x\"}");
  test::write_text(temp / "us_silver.json", "{}");
  auto not_utf8 = load_kokoro_engine(temp.path());
  ASSERT_FALSE(not_utf8);
  EXPECT_EQ(not_utf8.error().message, "reading us_gold.json: the file is not UTF-8 text");

  test::write_text(temp / "us_gold.json", "[1]");
  auto not_object = load_kokoro_engine(temp.path());
  ASSERT_FALSE(not_object);
  EXPECT_NE(not_object.error().message.find("invalid type"), std::string::npos) << not_object.error().message;

  test::write_text(temp / "us_gold.json", "{}");
  fs::remove(temp / "model.onnx");
  auto no_model = load_kokoro_engine(temp.path());
  ASSERT_FALSE(no_model);
  EXPECT_EQ(no_model.error().message.rfind("loading the voice model: ", 0), 0u) << no_model.error().message;

  fs::create_directory(temp / "model.onnx");
  EXPECT_FALSE(load_kokoro_engine(temp.path()));
}

TEST(KokoroSynthesize, TwoParagraphsGiveTheExactLayout) {
  auto engine = engine_of(kModel);
  ASSERT_TRUE(engine);
  const float speed = 1.25f;
  auto audio = kokoro_synthesize(
      *engine, "Hello world. This is quiet speech!\n\n  Second paragraph, starts here.  \n\n\n", kHeart, speed);
  ASSERT_TRUE(audio) << audio.error().message;
  const Expected expected = expected_layout(
      *engine, {{"Hello world.", "This is quiet speech!"}, {"Second paragraph, starts here."}}, speed);
  ASSERT_EQ(expected.pieces.size(), 3u);
  // 5,280 samples between pieces, 10,800 between paragraphs, none at the end.
  EXPECT_EQ(expected.pieces[1].first, expected.pieces[0].first + expected.pieces[0].second + 5280);
  EXPECT_EQ(expected.pieces[2].first, expected.pieces[1].first + expected.pieces[1].second + 10800);
  EXPECT_EQ(expected.length, expected.pieces[2].first + expected.pieces[2].second);
  expect_layout(*audio, expected, 3);
  ASSERT_EQ(audio->words.size(), 10u);
  EXPECT_EQ(audio->words[1].text, "world.");
  EXPECT_EQ(audio->words[7].text, "paragraph,");
}

TEST(KokoroSynthesize, LineBreaksSpeedAndLongSentences) {
  auto engine = engine_of(kModel);
  ASSERT_TRUE(engine);
  // CR LF twice is no paragraph break; a single line feed is a space.
  auto crlf = kokoro_synthesize(*engine, "Hello world.\r\n\r\nThis is\nquiet.", kHeart, 1.0f);
  ASSERT_TRUE(crlf) << crlf.error().message;
  expect_layout(*crlf, expected_layout(*engine, {{"Hello world.", "This is quiet."}}, 1.0f), 3);

  // 35 pairs of words in one sentence: more than 400 phoneme characters,
  // read in two runs.
  std::string sentence;
  for (int i = 0; i < 35; ++i) sentence += "hello world ";
  sentence += "hello.";
  const Expected expected = expected_layout(*engine, {{sentence}}, 0.8f);
  ASSERT_EQ(expected.pieces.size(), 2u);
  auto slow = kokoro_synthesize(*engine, sentence, *find_local_voice("am_fenrir"), 0.8f);
  ASSERT_TRUE(slow) << slow.error().message;
  expect_layout(*slow, expected, 0);
  EXPECT_EQ(slow->words.size(), 71u);
}

TEST(KokoroSynthesize, AnUnknownPhonemeIsDroppedButTimed) {
  auto engine = engine_of(kModel);
  ASSERT_TRUE(engine);
  const auto phonemes = phonemize(engine->lexicon, "Glorp!");
  ASSERT_EQ(phonemes.phonemes, "ɡlˈɔɹpʬ!");
  const std::size_t chars = char_count(phonemes.phonemes);
  ASSERT_EQ(ids_of(phonemes.phonemes), chars - 1);
  auto audio = kokoro_synthesize(*engine, "Glorp!", kHeart, 1.0f);
  ASSERT_TRUE(audio) << audio.error().message;
  const std::size_t length = tone_length(chars - 1, 1.0f);
  ASSERT_EQ(audio->samples.size(), length);
  ASSERT_EQ(audio->words.size(), 1u);
  EXPECT_EQ(audio->words[0].text, "Glorp!");
  const double spoken = speech_sample_ms(static_cast<double>(length - 1)) - speech_sample_ms(1);
  EXPECT_DOUBLE_EQ(audio->words[0].end_ms, speech_sample_ms(1) + 7.0 * spoken / static_cast<double>(chars));
}

TEST(KokoroSynthesize, NothingToSayComesAfterTheVoiceFile) {
  auto engine = engine_of(kModel);
  ASSERT_TRUE(engine);
  for (const char* text : {"", "  \n\n \t ", "...", "¿?"}) {
    auto audio = kokoro_synthesize(*engine, text, kHeart, 1.0f);
    ASSERT_FALSE(audio) << text;
    EXPECT_EQ(audio.error().message, "there is nothing to say in the text") << text;
  }
  const LocalVoice missing{"af_missing", "Missing", "", true};
  auto no_voice = kokoro_synthesize(*engine, "", missing, 1.0f);
  ASSERT_FALSE(no_voice);
  EXPECT_EQ(no_voice.error().message,
            "reading " + (kModel / "voices" / "af_missing.bin").string() + ": No such file or directory");
  // A reading cancelled before its first piece says so.
  const std::atomic<bool> cancelled{true};
  auto stopped = kokoro_synthesize(*engine, "Hello.", kHeart, 1.0f, &cancelled);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message, "cancelled");
  // The engine is still usable.
  EXPECT_TRUE(kokoro_synthesize(*engine, "Hello.", kHeart, 1.0f));
}

TEST(KokoroSynthesize, AWaveformOfIntegersIsRefused) {
  auto engine = load_kokoro_engine(kIntModel);
  ASSERT_TRUE(engine) << engine.error().message;
  auto audio = kokoro_synthesize(**engine, "Hello world.", kHeart, 1.0f);
  ASSERT_FALSE(audio);
  EXPECT_EQ(audio.error().message,
            "the voice model's \"waveform\" output: the tensor holds 64-bit integers, not 32-bit floats");
}

TEST(KokoroEngineCache, KeepsTheLastFolderAndLeavesOldHandlesUsable) {
  test::TempFolder temp;
  copy_model(temp / "a");
  copy_model(temp / "b");
  auto a = engine_of(temp / "a");
  ASSERT_TRUE(a);
  EXPECT_EQ(engine_of(temp / "a"), a);
  EXPECT_EQ(a->folder, temp / "a");

  auto b = engine_of(temp / "b");
  ASSERT_TRUE(b);
  EXPECT_NE(b, a);
  EXPECT_TRUE(kokoro_synthesize(*a, "Hello.", kHeart, 1.0f));  // the replaced engine still works

  // A failed load keeps the held engine.
  auto failed = kokoro_engine_for(temp / "empty");
  ASSERT_FALSE(failed);
  EXPECT_EQ(engine_of(temp / "b"), b);

  // Asking for "a" again loads it again: only the last engine is kept.
  auto a_again = engine_of(temp / "a");
  EXPECT_NE(a_again, a);
}

TEST(KokoroEngineCache, EightThreadsAskingForOneFolderLoadItOnce) {
  test::TempFolder temp;
  copy_model(temp / "shared");
  std::vector<std::shared_ptr<const KokoroEngine>> engines(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < engines.size(); ++i)
    threads.emplace_back([&, i] { engines[i] = engine_of(temp / "shared"); });
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(engines[0]);
  for (const auto& engine : engines) EXPECT_EQ(engine, engines[0]);

  // And they may all synthesise with it at once.
  std::vector<std::size_t> lengths(engines.size());
  threads.clear();
  for (std::size_t i = 0; i < engines.size(); ++i)
    threads.emplace_back([&, i] {
      auto audio = kokoro_synthesize(*engines[i], "Hello world. This is speech.", kHeart, 1.0f);
      lengths[i] = audio ? audio->samples.size() : 0;
    });
  for (auto& thread : threads) thread.join();
  for (std::size_t length : lengths) EXPECT_EQ(length, lengths[0]);
  EXPECT_GT(lengths[0], 0u);
}

}  // namespace
}  // namespace kr::speech
