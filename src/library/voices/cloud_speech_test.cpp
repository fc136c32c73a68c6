#include "library/voices/cloud_speech.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/base64.hpp"
#include "core/json/json_writer.hpp"
#include "library/voices/studio_voice.hpp"
#include "library/voices/voice_test_support.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;
using testing::body_of;
using testing::keys_of;
using testing::VoiceFolders;
using testing::VoiceServer;

// Little-endian 16-bit samples.
std::string pcm(std::initializer_list<std::int16_t> values) {
  std::string bytes;
  for (std::int16_t v : values) {
    bytes += static_cast<char>(v & 0xff);
    bytes += static_cast<char>((v >> 8) & 0xff);
  }
  return bytes;
}

test::Reply speech_reply(const std::string& pcm_bytes, const std::string& more = "") {
  return test::Reply::json(R"({"audio":")" + core::base64_encode(pcm_bytes) + "\"" + more + "}");
}

const std::string kPutAway = "The voice was archived";

TEST(CloudSpeechRequest, NamesTheStudioVoiceAndKeepsEveryOtherId) {
  struct Case {
    const char* id;
    const char* sent;
  };
  for (const Case& c : {Case{"el_my_voice", "my_voice"}, Case{"el_my_voice2", "el_my_voice2"},
                        Case{"el_eric", "el_eric"}, Case{"my_voice", "my_voice"}}) {
    EXPECT_EQ(backend_voice_name(c.id), c.sent) << c.id;
  }
  const core::Json plain = cloud_speech_request("dev", "Hi.", "el_eric", std::numeric_limits<double>::quiet_NaN(), {});
  EXPECT_EQ(core::write_json_compact(plain), R"({"device":"dev","voice":"el_eric","text":"Hi.","speed":null})");
  const core::Json french = cloud_speech_request("dev", "Salut.", "el_my_voice", 1.25, "fr");
  EXPECT_EQ(core::write_json_compact(french),
            R"({"device":"dev","voice":"my_voice","text":"Salut.","speed":1.25,"language":"fr"})");
}

TEST(SpeakWithCloudVoice, DecodesTheAudioWithAndWithoutAlignment) {
  VoiceFolders f;
  VoiceServer server;
  server.answer_in_turn(
      testing::kVoicePath,
      {speech_reply(pcm({0, 16384, -8192, 0}),
                    R"(,"alignment":{"characters":["H","i"],"character_start_times_seconds":[0,0.1],)"
                    R"("character_end_times_seconds":[0.1,0.2]})"),
       speech_reply(pcm({1000, -2000}))});
  auto first = speak_with_cloud_voice("Hi", "el_eric", 1.0, "en", f.backend);
  ASSERT_TRUE(first) << first.error().text();
  ASSERT_EQ(first->samples.size(), 4u);
  EXPECT_FLOAT_EQ(first->samples[1], 0.89f);
  EXPECT_FLOAT_EQ(first->samples[2], -0.445f);
  ASSERT_EQ(first->words.size(), 1u);
  EXPECT_EQ(first->words[0].text, "Hi");
  EXPECT_DOUBLE_EQ(first->words[0].end_ms, 200);

  auto second = speak_with_cloud_voice("Hi", "el_eric", 1.0, {}, f.backend);
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_EQ(second->samples.size(), 2u);
  EXPECT_TRUE(second->words.empty());
  const auto requests = server.requests_to(testing::kVoicePath);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(keys_of(body_of(requests[1])), (std::vector<std::string>{"device", "voice", "text", "speed"}));
}

TEST(SpeakWithCloudVoice, ReportsWhatTheReplyLacks) {
  VoiceFolders f;
  VoiceServer server;
  struct Case {
    test::Reply reply;
    std::string message;
  };
  const std::vector<Case> cases = {
      {test::Reply::json(R"({"audio":""})"), "ElevenLabs returned no audio"},
      {test::Reply::json(R"({"audio":7})"), "ElevenLabs returned no audio"},
      {test::Reply::json(R"({"sound":"AAAA"})"), "ElevenLabs returned no audio"},
      {test::Reply::json(R"({"audio":"AA=="})"), "ElevenLabs returned no audio"},  // one byte
      {test::Reply::json(R"({"audio":"AAA"})"), "The Base64 text is not a multiple of 4 characters long."},
      {test::Reply::json(R"({"error":"Quota used up"})", 429), "Quota used up"},
      {test::Reply::status_only(404), "the voice service is not available yet"},
  };
  for (const Case& c : cases) {
    server.answer(testing::kVoicePath, c.reply);
    auto spoken = speak_with_cloud_voice("Hi", "el_eric", 1.0, {}, f.backend);
    ASSERT_FALSE(spoken) << c.message;
    EXPECT_EQ(spoken.error().text(), c.message);
  }
  const std::size_t sent = server.requests_to(testing::kVoicePath).size();
  VoiceBackend no_device{std::nullopt, &f.catalogue};
  EXPECT_EQ(speak_with_cloud_voice("Hi", "el_eric", 1.0, {}, no_device).error().text(),
            "ElevenLabs voices need this computer's id, which could not be read");
  EXPECT_EQ(server.requests_to(testing::kVoicePath).size(), sent);
}

// A studio voice made from own voice "a", as the status reply left it.
struct StudioVoiceSetup {
  VoiceFolders f;
  VoiceServer server;
  StudioVoiceSetup() {
    f.add_voice("a", R"({"name":"Ann"})");
    save_studio_voice("my_voice:a", "Ann (studio)");
    speech::set_cloned_cloud_voice("Ann (studio)", f.catalogue);
    server.answer(testing::kMyVoicePath, test::Reply::json(R"({"voice":{"name":"Ann again"}})"));
  }
};

TEST(StudioVoiceRequest, APutAwayVoiceIsMadeAgainAndTheRequestRepeatedOnce) {
  StudioVoiceSetup s;
  s.server.answer_in_turn(testing::kVoicePath,
                          {test::Reply::json(R"({"error":")" + kPutAway + "\"}", 409), speech_reply(pcm({100, 200}))});
  auto spoken = speak_with_cloud_voice("Hi", "el_my_voice", 1.0, {}, s.f.backend);
  ASSERT_TRUE(spoken) << spoken.error().text();
  const auto requests = s.server.requests_to(testing::kVoicePath);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, requests[1].body);
  EXPECT_EQ(body_of(requests[0])["voice"], "my_voice");
  EXPECT_EQ(s.server.requests_to(testing::kMyVoicePath).size(), 1u);
  EXPECT_EQ(speech::cloned_cloud_voice(s.f.catalogue)->name, "Ann again");
}

TEST(StudioVoiceRequest, ASecondPutAwayAnswerEndsIt) {
  StudioVoiceSetup s;
  s.server.answer(testing::kVoicePath, test::Reply::json(R"({"error":")" + kPutAway + "\"}", 409));
  auto spoken = speak_with_cloud_voice("Hi", "el_my_voice", 1.0, {}, s.f.backend);
  ASSERT_FALSE(spoken);
  EXPECT_EQ(spoken.error().text(), kPutAway);
  EXPECT_EQ(s.server.requests_to(testing::kVoicePath).size(), 2u);
  EXPECT_EQ(s.server.requests_to(testing::kMyVoicePath).size(), 1u);
}

TEST(StudioVoiceRequest, PutAwayWithoutItsOwnVoiceOrFailedRemake) {
  StudioVoiceSetup s;
  s.server.answer(testing::kVoicePath, test::Reply::json(R"({"error":")" + kPutAway + "\"}", 409));
  s.server.answer(testing::kMyVoicePath, test::Reply::json(R"({"error":"Cloning is busy"})", 503));
  EXPECT_EQ(speak_with_cloud_voice("Hi", "el_my_voice", 1.0, {}, s.f.backend).error().text(),
            "Could not make your studio voice again: Cloning is busy");
  fs::remove(*studio_voice_file());
  EXPECT_EQ(speak_with_cloud_voice("Hi", "el_my_voice", 1.0, {}, s.f.backend).error().text(),
            "Your studio voice was put away after a while unused, and the voice it was made from is not on this "
            "computer. Make it again under Narration → My voice.");
  EXPECT_EQ(s.server.requests_to(testing::kVoicePath).size(), 2u);
}

TEST(StudioVoiceRequest, AnUnknownStudioVoiceIsForgotten) {
  StudioVoiceSetup s;
  s.server.answer(testing::kVoicePath, test::Reply::json(R"({"error":"No such voice"})", 404));
  EXPECT_EQ(speak_with_cloud_voice("Hi", "el_my_voice", 1.0, {}, s.f.backend).error().text(), "No such voice");
  EXPECT_FALSE(load_studio_voice());
  EXPECT_FALSE(speech::cloned_cloud_voice(s.f.catalogue));
  EXPECT_TRUE(s.server.requests_to(testing::kMyVoicePath).empty());
}

}  // namespace
}  // namespace kr::library
