#include "speech/clone_speech.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "speech/clone.hpp"
#include "speech/testing/stand_in_pins.hpp"
#include "speech/text_case.hpp"

namespace kr::speech {
namespace {

namespace fs = std::filesystem;
using Pieces = std::vector<std::string>;

// A speech models folder holding a stand-in voice-cloning model
// (tests/fixtures/make_clone_model.py; see clone_test.cpp).
fs::path models(std::string_view kind) { return fs::path(KR_CLONE_MODELS_DIR) / kind; }

// The "standard" stand-in pinned, so that the model store accepts it in
// place of the published files.
const testing::StandInPins& standard_pins() {
  static testing::StandInPins pins;
  [[maybe_unused]] static const bool added =
      (pins.add_folder("chatterbox-turbo-q4", models("standard") / "chatterbox-turbo-q4"), true);
  return pins;
}

std::vector<float> reference(std::size_t samples) { return std::vector<float>(samples, 0.1f); }

std::string repeated(std::string_view word, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += word;
  return text;
}

TEST(SplitSpeechText, KeepsShortTextsAndCutsLongOnesNearTheMiddle) {
  const std::string exactly_300 = "a  b" + std::string(296, 'c');
  EXPECT_EQ(split_speech_text(exactly_300), Pieces{exactly_300});  // white space kept
  const std::string over = repeated("abcd ", 60) + "x";  // 301 characters, 61 words
  const Pieces halves = split_speech_text(over);
  ASSERT_EQ(halves.size(), 2u);
  EXPECT_EQ(halves[0], repeated("abcd ", 30).substr(0, 149));
  EXPECT_EQ(halves[1], repeated("abcd ", 30) + "x");

  // 320 characters, middle 160: the cut after the comma (sum 140, distance
  // 20 / 4 = 5) beats the plain word after it (sum 154, distance 6).
  std::vector<std::string> words(13, "aaaaaaaaa");
  words.push_back("aaaaaaaa,");
  words.push_back(std::string(13, 'b'));
  words.push_back(std::string(29, 'c'));
  for (int i = 0; i < 12; ++i) words.push_back("ddddddddd");
  words.push_back(std::string(16, 'e'));
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
  ASSERT_EQ(char_count(text), 320u);
  const Pieces pieces = split_speech_text(text);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(char_count(pieces[0]), 139u);
  EXPECT_TRUE(pieces[0].ends_with("aaaaaaaa,"));
  EXPECT_EQ(pieces[0] + " " + pieces[1], text);
}

TEST(SplitSpeechText, EveryPieceFitsAndWhiteSpaceIsNormalised) {
  const std::string text = repeated("one  two\tthree\n", 70);  // 1,050 characters
  const Pieces pieces = split_speech_text(text);
  ASSERT_GT(pieces.size(), 3u);
  std::string joined;
  for (const auto& piece : pieces) {
    EXPECT_LE(char_count(piece), 300u);
    EXPECT_EQ(piece.find("  "), std::string::npos);
    joined += (joined.empty() ? "" : " ") + piece;
  }
  EXPECT_EQ(joined, repeated("one two three ", 70).substr(0, 70 * 14 - 1));

  // One word of 650 characters: cut every 300 characters, never inside one.
  const std::string word = repeated("\u00e9", 650);
  EXPECT_EQ(split_speech_text(" " + word + " "), (Pieces{repeated("\u00e9", 300), repeated("\u00e9", 300),
                                                        repeated("\u00e9", 50)}));
  EXPECT_EQ(split_speech_text(std::string(400, ' ')), Pieces{});
}

TEST(SpreadWordTimings, SharesTheTimeByCharacters) {
  const auto timings = spread_word_timings("abc  def", 0, 800);
  ASSERT_EQ(timings.size(), 2u);
  EXPECT_EQ(timings[0].text, "abc");
  EXPECT_DOUBLE_EQ(timings[0].start_ms, 0);
  EXPECT_DOUBLE_EQ(timings[0].end_ms, 300);
  EXPECT_EQ(timings[1].text, "def");
  EXPECT_DOUBLE_EQ(timings[1].start_ms, 400);
  EXPECT_DOUBLE_EQ(timings[1].end_ms, 700);

  const auto accented = spread_word_timings("\u00e9t\u00e9 x", 100, 200);  // 3 + 1 characters
  ASSERT_EQ(accented.size(), 2u);
  EXPECT_DOUBLE_EQ(accented[0].end_ms, 100 + 3 * 100.0 / 6);
  EXPECT_DOUBLE_EQ(accented[1].start_ms, 100 + 4 * 100.0 / 6);
  EXPECT_TRUE(spread_word_timings(" \n ", 0, 100).empty());
}

// The kept samples and speech times the engine gives for each chunk, made
// the way the reading procedure makes them.
struct Chunk {
  std::size_t kept = 0;
  double start_ms = 0;
  double end_ms = 0;
};
std::vector<Chunk> chunks_of(const std::vector<std::string>& texts, std::size_t reference_samples) {
  auto engine = clone_engine_for(models("standard") / "chatterbox-turbo-q4");
  EXPECT_TRUE(engine);
  auto conditioning = clone_speaker_conditioning(**engine, reference(reference_samples));
  EXPECT_TRUE(conditioning);
  std::vector<Chunk> chunks;
  for (const auto& text : texts) {
    auto samples = clone_generate(**engine, *conditioning, text, {});
    EXPECT_TRUE(samples);
    const TrimmedSpeech trimmed = trim_speech_silence(std::move(*samples));
    chunks.push_back({trimmed.samples.size(), trimmed.speech_start_ms, trimmed.speech_end_ms});
  }
  return chunks;
}

bool all_zero(const std::vector<float>& samples, std::size_t from, std::size_t count) {
  return std::all_of(samples.begin() + static_cast<std::ptrdiff_t>(from),
                     samples.begin() + static_cast<std::ptrdiff_t>(from + count), [](float s) { return s == 0.0f; });
}

float peak(const std::vector<float>& samples) {
  float loudest = 0;
  for (const float s : samples) loudest = std::max(loudest, std::fabs(s));
  return loudest;
}

TEST(CloneSpeech, PreviewReportsRisingProgressOverItsTwoChunks) {
  kr::test::ScopedEnv env("KR_WHISPER_MODELS", models("standard").string());
  const testing::ScopedStoreTable pinned(standard_pins());
  std::atomic<bool> cancel = false;
  std::vector<float> reports;
  auto audio = clone_speak_for_preview(reference(200000), cancel, [&](float f) { reports.push_back(f); });
  ASSERT_TRUE(audio) << audio.error().message;

  ASSERT_GT(reports.size(), 4u);
  EXPECT_EQ(reports.front(), 0.0f);
  EXPECT_EQ(reports.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  const float first_done = 3.0f / 54.0f;
  const auto after_first = std::find(reports.begin(), reports.end(), first_done);
  ASSERT_NE(after_first, reports.end());
  for (auto it = reports.begin() + 1; it != after_first; ++it) EXPECT_LE(*it, 0.98f * 3.0f / 54.0f);
  for (auto it = after_first + 1; it + 1 != reports.end(); ++it) EXPECT_LE(*it, (3.0f + 0.98f * 51.0f) / 54.0f);

  const auto chunks = chunks_of({"Hi!", "This is how I sound reading your video's narration."}, 200000);
  ASSERT_EQ(audio->samples.size(), chunks[0].kept + 5280 + chunks[1].kept);
  EXPECT_TRUE(all_zero(audio->samples, chunks[0].kept, 5280));
  EXPECT_FLOAT_EQ(peak(audio->samples), 0.89f);
  ASSERT_EQ(audio->words.size(), 10u);
  EXPECT_EQ(audio->words[0].text, "Hi!");
  EXPECT_EQ(audio->words[9].text, "narration.");
}

TEST(CloneSpeech, NarrationLaysOutParagraphsAndTimesWordsInsideTheirChunks) {
  kr::test::ScopedEnv env("KR_WHISPER_MODELS", models("standard").string());
  const testing::ScopedStoreTable pinned(standard_pins());
  std::atomic<bool> cancel = false;
  // Three line feeds act like two; the trimmed piece starts with the words.
  auto audio = clone_speak_for_narration("  The first paragraph.\n\n\nThe second one.  ", reference(150000), cancel);
  ASSERT_TRUE(audio) << audio.error().message;
  const auto chunks = chunks_of({"The first paragraph.", "The second one."}, 150000);
  ASSERT_EQ(audio->samples.size(), chunks[0].kept + 10800 + chunks[1].kept);
  EXPECT_TRUE(all_zero(audio->samples, chunks[0].kept, 10800));
  EXPECT_FLOAT_EQ(peak(audio->samples), 0.89f);

  ASSERT_EQ(audio->words.size(), 6u);
  const double second_start = speech_sample_ms(static_cast<double>(chunks[0].kept + 10800));
  for (std::size_t i = 0; i < 6; ++i) {
    const Chunk& chunk = chunks[i / 3];
    const double offset = i < 3 ? 0 : second_start;
    EXPECT_GE(audio->words[i].start_ms, offset + chunk.start_ms) << i;
    EXPECT_LE(audio->words[i].end_ms, offset + chunk.end_ms) << i;
    EXPECT_LT(audio->words[i].start_ms, audio->words[i].end_ms) << i;
  }
  EXPECT_EQ(audio->words[3].text, "The");
  EXPECT_DOUBLE_EQ(audio->words[3].start_ms, second_start + chunks[1].start_ms);

  // Carriage returns between the line feeds: one paragraph, no extra pause.
  auto crlf = clone_speak_for_narration("The first paragraph.\r\n\r\nThe second one.", reference(150000), cancel);
  ASSERT_TRUE(crlf) << crlf.error().message;
  EXPECT_EQ(crlf->samples.size(), chunks[0].kept + 5280 + chunks[1].kept);
}

TEST(CloneSpeech, ReferenceMustHoldFiveSecondsAndOnlyFifteenAreUsed) {
  kr::test::ScopedEnv env("KR_WHISPER_MODELS", models("standard").string());
  const testing::ScopedStoreTable pinned(standard_pins());
  std::atomic<bool> cancel = false;
  auto short_one = clone_speak_for_narration("Hi!", reference(119999), cancel);
  ASSERT_FALSE(short_one);
  EXPECT_EQ(short_one.error().message, "the recording of your voice is too short (at least 5 s)");
  EXPECT_TRUE(clone_speak_for_narration("Hi!", reference(120000), cancel));

  // The stand-in encoder gives N / 4000 audio tokens, which the decoder
  // speaks: a longer reference would give longer speech.
  auto at_limit = clone_speak_for_narration("Hi!", reference(360000), cancel);
  auto longer = clone_speak_for_narration("Hi!", reference(400000), cancel);
  ASSERT_TRUE(at_limit && longer);
  EXPECT_EQ(longer->samples, at_limit->samples);
  EXPECT_NE(chunks_of({"Hi!"}, 400000)[0].kept, chunks_of({"Hi!"}, 360000)[0].kept);
}

TEST(CloneSpeech, ChecksComeInOrder) {
  kr::test::ScopedEnv env("KR_WHISPER_MODELS", models("standard").string());
  const testing::ScopedStoreTable pinned(standard_pins());
  std::atomic<bool> cancel = true;
  const auto error_of = [](const Result<SpeechAudio>& audio) { return audio ? "spoken" : audio.error().message; };
  // A set cancel flag is seen before the first chunk, after the reference
  // was tested and conditioned on.
  EXPECT_EQ(error_of(clone_speak_for_narration("Hi!", reference(120000), cancel)), "cancelled");
  EXPECT_EQ(error_of(clone_speak_for_narration("Hi!", reference(1000), cancel)),
            "the recording of your voice is too short (at least 5 s)");
  cancel = false;
  EXPECT_EQ(error_of(clone_speak_for_narration(" \n\n \t", reference(120000), cancel)),
            "there is nothing to say in the text");
  EXPECT_EQ(error_of(clone_speak_for_narration("", reference(10), cancel)),
            "the recording of your voice is too short (at least 5 s)");

  // Without the model files the download's error comes first (here a table
  // that pins none, so nothing is fetched).
  kr::test::TempFolder empty;
  kr::test::ScopedEnv no_model("KR_WHISPER_MODELS", empty.path().string());
  const testing::ScopedStoreTable pins_none(std::span<const PinnedModelFile>{});
  EXPECT_EQ(error_of(clone_speak_for_narration("Hi!", reference(10), cancel)),
            "this build has no checksum for tokenizer.json");
}

}  // namespace
}  // namespace kr::speech
