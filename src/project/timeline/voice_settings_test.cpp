#include "project/timeline/voice_settings.hpp"

#include <string>

#include <gtest/gtest.h>

#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::compact;
using testing::parse;

TEST(VoiceSettings, ReadingTheSourceKeys) {
  struct Case {
    const char* source;
    const char* voice;     // voice_over_tts_voice_id, or "none"
    const char* enhanced;  // voice_over_enhanced_file, or "none"
    const char* original;  // voice_over_original_file with fileName "take.wav"
  };
  const Case cases[] = {
      {R"({"type": "kokoro", "voiceId": "af_heart"})", "af_heart", "none", "take.wav"},
      {R"({"type": "Kokoro", "voiceId": "af_heart"})", "none", "none", "take.wav"},
      {R"({"type": "kokoro", "voiceId": 5})", "none", "none", "take.wav"},
      {R"({"type": "microphone", "voiceId": "af_heart"})", "none", "none", "take.wav"},
      {R"({"voiceId": "af_heart", "krEnhanced": "v1", "krOriginal": "a.wav"})", "none", "v1", "a.wav"},
      {R"({"krEnhanced": 1, "krOriginal": 5})", "none", "none", "take.wav"},
      {R"(["kokoro", "af_heart"])", "none", "none", "take.wav"},
      {"null", "none", "none", "take.wav"},
  };
  const std::string fileName = "take.wav";
  for (const Case& c : cases) {
    const Json source = parse(c.source);
    EXPECT_EQ(voice_over_tts_voice_id(source).value_or("none"), c.voice) << c.source;
    EXPECT_EQ(voice_over_enhanced_file(source).value_or("none"), c.enhanced) << c.source;
    EXPECT_EQ(voice_over_original_file(fileName, source), c.original) << c.source;
  }
}

TEST(VoiceSettings, ApplyApplyRevert) {
  std::string fileName = "a.wav";
  Json source(nullptr);
  voice_over_apply_enhanced(fileName, source, "b.wav", "clean");
  EXPECT_EQ(fileName, "b.wav");
  EXPECT_EQ(compact(source), R"({"type":"microphone","krEnhanced":"clean","krOriginal":"a.wav"})");

  voice_over_apply_enhanced(fileName, source, "c.wav", "voice-2");
  EXPECT_EQ(fileName, "c.wav");
  EXPECT_EQ(compact(source), R"({"type":"microphone","krEnhanced":"voice-2","krOriginal":"a.wav"})");

  voice_over_revert_enhancement(fileName, source);
  EXPECT_EQ(fileName, "a.wav");
  EXPECT_EQ(compact(source), R"({"type":"microphone"})");
}

TEST(VoiceSettings, OtherKeysAndOtherSources) {
  // No `type` is added to an existing object; a number in `krOriginal` is not
  // a file name, and is replaced in its place.
  std::string fileName = "a.wav";
  Json source = parse(R"({"krOriginal": 5, "note": "n"})");
  voice_over_apply_enhanced(fileName, source, "b.wav", "clean");
  EXPECT_EQ(compact(source), R"({"krOriginal":"a.wav","note":"n","krEnhanced":"clean"})");

  // Removing moves the last key into the removed one's place.
  fileName = "b.wav";
  source = parse(R"({"type": "microphone", "krEnhanced": "x", "krOriginal": "a.wav", "note": "n"})");
  voice_over_revert_enhancement(fileName, source);
  EXPECT_EQ(fileName, "a.wav");
  EXPECT_EQ(compact(source), R"({"type":"microphone","note":"n"})");

  source = parse(R"({"krEnhanced": [1], "krOriginal": null, "a": 1, "b": 2})");
  voice_over_revert_enhancement(fileName, source);
  EXPECT_EQ(fileName, "a.wav");
  EXPECT_EQ(compact(source), R"({"b":2,"a":1})");

  source = parse(R"(["a.wav"])");
  voice_over_revert_enhancement(fileName, source);
  EXPECT_EQ(fileName, "a.wav");
  EXPECT_EQ(compact(source), R"(["a.wav"])");
}

TEST(VoiceSettings, ThroughAVoiceOver) {
  auto take = deserialize_voice_over(parse(R"({"id": "v", "sourceStartMs": 0,
      "voiceoverDurationMs": 1000, "fileName": "a.wav",
      "source": {"type": "kokoro", "voiceId": "af_heart"}})"));
  ASSERT_TRUE(take) << take.error().message;
  EXPECT_EQ(voice_over_tts_voice_id(*take).value_or("none"), "af_heart");
  voice_over_apply_enhanced(*take, "b.wav", "voice-2");
  EXPECT_EQ(voice_over_enhanced_file(*take).value_or("none"), "voice-2");
  EXPECT_EQ(voice_over_original_file(*take), "a.wav");
  EXPECT_EQ(take->fileName, "b.wav");
  voice_over_revert_enhancement(*take);
  EXPECT_EQ(take->fileName, "a.wav");
  EXPECT_EQ(compact(serialize_voice_over(*take)["source"]), R"({"type":"kokoro","voiceId":"af_heart"})");
}

}  // namespace
}  // namespace kr::project
