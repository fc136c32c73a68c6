#include "speech/speech_audio.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/file_size_limit.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::speech {
namespace {

using Sentences = std::vector<std::string>;

TEST(SpeechSentences, SplitsAtMarksFollowedBySpaceQuoteOrEnd) {
  const std::vector<std::pair<std::string, Sentences>> cases = {
      {"Hello there. How are you?", {"Hello there.", "How are you?"}},
      {"no closing mark at all", {"no closing mark at all"}},
      {"", {}},
      {" \t\n\u3000 ", {}},
      {"He said \"Stop.\" Then left.", {"He said \"Stop.", "\" Then left."}},
      {"\u201CGo.\u201D Now!", {"\u201CGo.", "\u201D Now!"}},
      {"Version 2.5 is out.", {"Version 2.5 is out."}},
      {"Wait... what?", {"Wait...", "what?"}},
      {"Really?! Yes.", {"Really?!", "Yes."}},
      {"first line\nsecond line", {"first line second line"}},
      {"One.\nTwo.", {"One.", "Two."}},
      {"Tab\tstays.\r", {"Tab\tstays."}},
      {"end.x", {"end.x"}},
  };
  for (const auto& [text, sentences] : cases) EXPECT_EQ(split_into_sentences(text), sentences) << text;
}

TEST(SpeechTrim, KeepsThirtyMillisecondsBeforeAndSixtyAfter) {
  const auto empty = trim_speech_silence({});
  EXPECT_TRUE(empty.samples.empty());
  EXPECT_EQ(empty.speech_start_ms, 0);
  EXPECT_EQ(empty.speech_end_ms, 0);

  std::vector<float> piece(10000, 0.0f);
  piece[1000] = 0.5f;
  piece[5000] = -0.25f;
  const auto trimmed = trim_speech_silence(piece);
  ASSERT_EQ(trimmed.samples.size(), 6160u);  // indices 280 to 6439
  EXPECT_EQ(trimmed.samples[720], 0.5f);
  EXPECT_EQ(trimmed.samples[4720], -0.25f);
  EXPECT_DOUBLE_EQ(trimmed.speech_start_ms, 30.0);
  EXPECT_DOUBLE_EQ(trimmed.speech_end_ms, (5000.0 - 280.0) * 1000.0 / 24000.0);
  EXPECT_NEAR(trimmed.speech_end_ms, 196.67, 0.01);

  // Speech near the end keeps only what is there.
  std::vector<float> late(2000, 0.0f);
  late[1999] = 0.9f;
  const auto at_end = trim_speech_silence(late);
  EXPECT_EQ(at_end.samples.size(), 720u + 1u);
  EXPECT_DOUBLE_EQ(at_end.speech_end_ms, 30.0);
}

TEST(SpeechTrim, QuietPiecesComeBackWholeAndTheThresholdIsStrict) {
  std::vector<float> quiet(3000, 0.0f);
  quiet[10] = 0.001f;
  quiet[2000] = -0.001f;
  const auto whole = trim_speech_silence(quiet);
  EXPECT_EQ(whole.samples, quiet);
  EXPECT_EQ(whole.speech_start_ms, 0);
  EXPECT_DOUBLE_EQ(whole.speech_end_ms, 2999.0 * 1000.0 / 24000.0);

  quiet[2000] = -0.0011f;
  const auto cut = trim_speech_silence(quiet);
  EXPECT_EQ(cut.samples.size(), 3000u - 1280u);  // 1280 to the end
  EXPECT_DOUBLE_EQ(cut.speech_start_ms, 30.0);
  EXPECT_DOUBLE_EQ(cut.speech_end_ms, 30.0);
}

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
  return v;
}

std::int16_t i16_at(const std::string& bytes, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                   (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

TEST(SpeechWav, HeaderAndSampleConversion) {
  test::TempFolder folder("speech-wav");
  const auto empty_path = folder / "empty.wav";
  ASSERT_TRUE(write_speech_wav(SpeechAudio{}, empty_path));
  const auto empty = core::read_file(empty_path);
  ASSERT_TRUE(empty);
  const std::string header("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\xC0\x5D\0\0\x80\xBB\0\0\x02\0\x10\0data\0\0\0\0",
                           44);
  EXPECT_EQ(*empty, header);
  EXPECT_EQ(u32_at(*empty, 4), 36u);
  EXPECT_EQ(u32_at(*empty, 40), 0u);

  SpeechAudio audio;
  audio.samples = {1.5f, -1.5f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f, -1.0f, -0.5f, 0.0f};
  audio.words = {{"ignored", 0, 1}};
  const auto path = folder / "take.wav";
  ASSERT_TRUE(write_speech_wav(audio, path));
  const auto bytes = core::read_file(path);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 44u + 16u);
  EXPECT_EQ(u32_at(*bytes, 4), 36u + 16u);
  EXPECT_EQ(u32_at(*bytes, 40), 16u);
  const std::vector<std::int16_t> expected = {32767, -32767, 16383, 0, 32767, -32767, -16383, 0};
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(i16_at(*bytes, 44 + 2 * k), expected[k]) << k;
}

TEST(SpeechWav, AFailedWriteKeepsTheOldFile) {
  test::TempFolder folder("speech-wav");
  const auto path = folder / "take.wav";
  SpeechAudio first;
  first.samples = {0.25f, -0.25f};
  ASSERT_TRUE(write_speech_wav(first, path));
  const auto before = core::read_file(path);
  ASSERT_TRUE(before);

  // A file size limit below the new file's size makes writing it fail.
  const std::vector<float> second(1000, 0.5f);
  const auto failed = [&] {
    test::ScopedFileSizeLimit limit(1024);
    return write_speech_wav(second, path);
  }();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "could not write " + path.string() + ": File too large");
  EXPECT_EQ(core::read_file(path).value(), *before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

  const auto missing = folder / "no such folder" / "take.wav";
  const auto nowhere = write_speech_wav(first, missing);
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().text(), "could not write " + missing.string() + ": No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace kr::speech
