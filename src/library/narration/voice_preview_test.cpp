#include "library/narration/voice_preview.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "speech/clone_speech.hpp"
#include "speech/cloud_voices.hpp"
#include "speech/kokoro.hpp"
#include "library/narration/narration_test_support.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;
using testing::body_of;
using testing::cloud_reply;
using testing::NarrationFixture;

VoicePreviewRequest preview_request(std::string voice, std::optional<std::string> language = std::nullopt,
                                    double speed = 1.0) {
  return VoicePreviewRequest{std::move(voice), std::move(language), speed};
}

// The final message of a preview run on the calling thread.
NarrationMessage run_preview(VoicePreviewRequest request, const NarrationServices& services) {
  auto [sender, receiver] = core::make_channel<NarrationMessage>();
  run_voice_preview(std::move(sender), std::move(request), {}, services);
  auto messages = receiver.drain();
  EXPECT_FALSE(messages.empty());
  return messages.empty() ? NarrationMessage(NarrationFailed{"no message"}) : std::move(messages.back());
}

std::vector<float> preview_samples(const NarrationMessage& message) {
  if (auto* failed = std::get_if<NarrationFailed>(&message)) ADD_FAILURE() << failed->message;
  auto* preview = std::get_if<NarrationPreview>(&message);
  return preview ? preview->samples : std::vector<float>{};
}

std::string failure_text(const NarrationMessage& message) {
  auto* failed = std::get_if<NarrationFailed>(&message);
  return failed ? failed->message : "(no failure)";
}

float peak_of(const std::vector<float>& samples) {
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

TEST(VoicePreviewNames, CloudNamesTakeTheRoundedSpeedAndAForeignLanguage) {
  struct Case {
    std::string voice;
    std::optional<std::string_view> language;
    double speed;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases = {
      {"el_eric", std::nullopt, 1.0, "el_eric-100.pcm"},
      {"el_eric", std::nullopt, 0.85, "el_eric-85.pcm"},
      {"el_eric", std::nullopt, 1.15, "el_eric-115.pcm"},  // 114.99999999999999 before rounding
      {"el_eric", "de", 1.0, "el_eric-de-100.pcm"},
      {"el_my_voice", std::nullopt, 0.7, "el_my_voice-70.pcm"},
      // Ids that could name a file elsewhere are not cached.
      {"el_../../x", std::nullopt, 1.0, std::nullopt},
      {"el/x", std::nullopt, 1.0, std::nullopt},
      {"", std::nullopt, 1.0, std::nullopt},
      {"el_eric", std::nullopt, std::nan(""), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cloud_preview_file_name(c.voice, c.language, c.speed), c.name) << c.voice;
}

TEST(VoicePreviewNames, OnlyAForeignLanguageOfTheTableChangesTheLine) {
  const auto german = cloud_preview_line("de");
  EXPECT_EQ(german.text, speech::find_voice_language("de")->sample);
  EXPECT_EQ(german.language, "de");
  for (const std::optional<std::string_view> language :
       {std::optional<std::string_view>{}, std::optional<std::string_view>{"en"}, std::optional<std::string_view>{"xx"}}) {
    const auto line = cloud_preview_line(language);
    EXPECT_EQ(line.text, "Hi! This is how I sound reading your video's narration.");
    EXPECT_FALSE(line.language);
  }
}

TEST(VoicePreviewNames, OwnVoiceNamesKeepTheLettersAndDigitsOfCreatedAt) {
  testing::VoiceFolders f;
  const MyVoice voice{"my_voice:20250101", "Ann", "2025-01-01T10:00:00.125+00:00", 12};
  EXPECT_EQ(own_voice_preview_path(voice), f.previews() / "my_voice_20250101-20250101T1000001250000.pcm");
  EXPECT_EQ(own_voice_preview_path({"my_voice:../../x", "Ann", "2025", 1}), std::nullopt);

  test::ScopedEnv no_cache("XDG_CACHE_HOME", std::nullopt);
  test::ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(own_voice_preview_path(voice), std::nullopt);
}

TEST(VoicePreviewNames, PreviewFilesHoldTruncatedSixteenBitValues) {
  const std::vector<float> samples = {1.5f, -1.5f, 0.5f, std::nanf("")};
  const std::string bytes = preview_pcm_bytes(samples);
  ASSERT_EQ(bytes.size(), 8u);
  const auto value = [&](std::size_t i) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                     (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  };
  EXPECT_EQ(value(0), 32767);
  EXPECT_EQ(value(1), -32767);
  EXPECT_EQ(value(2), 16383);
  EXPECT_EQ(value(3), 0);

  // The folder is made; a folder where the file goes is skipped quietly.
  testing::VoiceFolders f;
  save_preview_pcm(f.previews() / "el_eric-100.pcm", samples);
  EXPECT_EQ(testing::text_of(f.previews() / "el_eric-100.pcm"), bytes);
  fs::create_directories(f.previews() / "el_eric-85.pcm");
  save_preview_pcm(f.previews() / "el_eric-85.pcm", samples);
  EXPECT_TRUE(fs::is_directory(f.previews() / "el_eric-85.pcm"));
}

TEST(VoicePreview, ACloudPreviewIsFetchedOnceAndThenPlayedFromTheCache) {
  NarrationFixture f;
  f.answer_speech(cloud_reply(24000, "Hi"));
  const auto first = preview_samples(run_preview(preview_request("el_eric"), f.services()));
  EXPECT_EQ(first.size(), 24000u);
  const fs::path cached = f.voices.previews() / "el_eric-100.pcm";
  EXPECT_EQ(fs::file_size(cached), 48000u);

  const auto second = preview_samples(run_preview(preview_request("el_eric"), f.services()));
  EXPECT_EQ(f.server.requests_to(testing::kVoicePath).size(), 1u);
  EXPECT_EQ(second.size(), 24000u);
  EXPECT_NEAR(peak_of(second), 0.89f, 1e-6);

  // The English line goes without a language, a foreign one with it and
  // under a name of its own.
  EXPECT_EQ(body_of(f.server.requests_to(testing::kVoicePath)[0]).count("language"), 0u);
  preview_samples(run_preview(preview_request("el_eric", "de", 0.85), f.services()));
  const auto german = body_of(f.server.requests_to(testing::kVoicePath).back());
  EXPECT_EQ(german["language"], "de");
  EXPECT_EQ(german["text"], std::string(speech::find_voice_language("de")->sample));
  EXPECT_TRUE(fs::exists(f.voices.previews() / "el_eric-de-85.pcm"));
  preview_samples(run_preview(preview_request("el_eric", "en"), f.services()));
  EXPECT_EQ(f.server.requests_to(testing::kVoicePath).size(), 2u);  // "en" is the cached English one
}

TEST(VoicePreview, EmptyAndOddCacheFilesAreMadeAgain) {
  for (const std::string& torn : {std::string(), std::string("x"), std::string("abc")}) {
    NarrationFixture f;
    f.answer_speech(cloud_reply(2400, "Hi"));
    fs::create_directories(f.voices.previews());
    ASSERT_TRUE(core::atomic_write(f.voices.previews() / "el_eric-100.pcm", torn));
    EXPECT_EQ(preview_samples(run_preview(preview_request("el_eric"), f.services())).size(), 2400u);
    EXPECT_EQ(f.server.requests_to(testing::kVoicePath).size(), 1u) << torn.size();
    EXPECT_EQ(fs::file_size(f.voices.previews() / "el_eric-100.pcm"), 4800u);
  }
}

TEST(VoicePreview, WithoutACacheFolderEveryPreviewAsksAgainAndNothingIsWritten) {
  NarrationFixture f;
  f.answer_speech(cloud_reply(2400, "Hi"));
  test::ScopedEnv no_cache("XDG_CACHE_HOME", std::nullopt);
  test::ScopedEnv no_home("HOME", std::nullopt);
  preview_samples(run_preview(preview_request("el_eric"), f.services()));
  preview_samples(run_preview(preview_request("el_eric"), f.services()));
  EXPECT_EQ(f.server.requests_to(testing::kVoicePath).size(), 2u);
  EXPECT_FALSE(fs::exists(f.voices.temp.path() / "cache"));
}

TEST(VoicePreview, AnOwnVoiceReadsInTheClonedVoiceAndIsCachedUnderItsCreation) {
  NarrationFixture f;
  f.add_own_voice();
  const auto first = preview_samples(run_preview(preview_request("my_voice"), f.services()));
  ASSERT_FALSE(first.empty());
  // "my_voice" is the first own voice, cached under its full id.
  const fs::path cached = f.voices.previews() / "my_voice_a-20250101T100000Z.pcm";
  ASSERT_TRUE(fs::exists(cached));
  EXPECT_EQ(fs::file_size(cached), first.size() * 2);

  // Played from the cache: the model is not needed any more.
  fs::remove(f.models / "chatterbox-turbo-q4");
  const auto again = preview_samples(run_preview(preview_request("my_voice:a"), f.services()));
  EXPECT_EQ(again.size(), first.size());
  EXPECT_NEAR(peak_of(again), 0.89f, 1e-6);
}

TEST(VoicePreview, OwnVoiceReferencesAreCheckedAndCutToFifteenSeconds) {
  NarrationFixture f;
  f.add_own_voice();
  f.voices.add_voice("short", R"({"createdAt":"2025-02-01T00:00:00Z"})", 119999.0 / 24000);
  EXPECT_EQ(failure_text(run_preview(preview_request("my_voice:short"), f.services())),
            "the recording of your voice is too short (at least 5 s)");

  f.voices.add_voice("long", R"({"createdAt":"2025-03-01T00:00:00Z"})", 500000.0 / 24000);
  const auto preview = preview_samples(run_preview(preview_request("my_voice:long"), f.services()));
  auto reference = load_my_voice_reference("my_voice:long");
  ASSERT_TRUE(reference);
  ASSERT_EQ(reference->size(), 500000u);
  const std::atomic<bool> never{false};
  auto expected = speech::clone_speak_for_preview(std::span(*reference).first(360000), never, {}, f.services().models);
  ASSERT_TRUE(expected) << expected.error().message;
  EXPECT_EQ(preview, expected->samples);

  EXPECT_EQ(failure_text(run_preview(preview_request("my_voice:nobody"), f.services())),
            "You have not made your voice yet. Make it under Narration → My voice.");
}

TEST(VoicePreview, AStockVoiceSpeaksEnglishAtItsSpeedAndIsNotCached) {
  NarrationFixture f;
  const auto preview = preview_samples(run_preview(preview_request("af_heart", "de", 1.25), f.services()));
  auto engine = speech::kokoro_engine_for(*speech::kokoro_model_dir());
  ASSERT_TRUE(engine);
  auto expected = speech::kokoro_synthesize(**engine, english_preview_line(), *speech::find_local_voice("af_heart"),
                                            1.25f);
  ASSERT_TRUE(expected);
  EXPECT_EQ(preview, expected->samples);
  EXPECT_FALSE(fs::exists(f.voices.previews()));
  EXPECT_EQ(failure_text(run_preview(preview_request("nobody"), f.services())), "unknown voice");
}

TEST(VoicePreview, TheJobRunsInTheNarrationSlot) {
  NarrationFixture f;
  f.answer_speech(cloud_reply(2400, "Hi"));
  NarrationJob job;
  spawn_voice_preview(job, preview_request("el_eric"), f.services());
  ASSERT_TRUE(narration_job_running(job));
  EXPECT_EQ(job.activity, NarrationActivity::Preview);
  // A second start while it runs changes nothing.
  spawn_voice_preview(job, preview_request("el_brian"), f.services());
  ASSERT_TRUE(job.receiver);
  auto message = job.receiver->recv();
  ASSERT_TRUE(message);
  EXPECT_EQ(preview_samples(*message).size(), 2400u);
  EXPECT_EQ(f.server.requests_to(testing::kVoicePath).size(), 1u);
}

}  // namespace
}  // namespace kr::library
