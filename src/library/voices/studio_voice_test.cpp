#include "library/voices/studio_voice.hpp"

#include <gtest/gtest.h>

#include "core/base64.hpp"
#include "library/voices/my_voice.hpp"
#include "library/voices/voice_test_support.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;
using testing::body_of;
using testing::keys_of;
using testing::text_of;
using testing::VoiceFolders;
using testing::VoiceServer;

const std::vector<std::string> kCreateKeys = {"action", "consent", "clean", "name", "samples", "device"};

// The WAV file a create request carried.
std::string sent_wav(const test::RecordedRequest& request) {
  const core::Json body = body_of(request);
  EXPECT_EQ(keys_of(body), kCreateKeys);
  auto wav = core::base64_decode(body["samples"][0].get<std::string>());
  EXPECT_TRUE(wav);
  return wav ? *wav : std::string();
}

TEST(StudioVoiceRecord, SavesLoadsAndForgets) {
  VoiceFolders f;
  EXPECT_FALSE(load_studio_voice());
  fs::create_directories(f.voices());
  save_studio_voice("my_voice:a", "Studio Ann");
  EXPECT_EQ(text_of(*studio_voice_file()), R"({"from":"my_voice:a","name":"Studio Ann"})");
  EXPECT_EQ(load_studio_voice(), "my_voice:a");
  EXPECT_EQ(load_studio_voice_name(), "Studio Ann");
  ASSERT_TRUE(core::atomic_write(*studio_voice_file(), R"({"from":"","name":7})"));
  EXPECT_EQ(load_studio_voice(), "");
  EXPECT_FALSE(load_studio_voice_name());

  speech::set_cloned_cloud_voice("Studio Ann", f.catalogue);
  const auto preview = f.add_preview("el_my_voice-a.pcm");
  const auto kept = f.add_preview("el_eric-a.pcm");
  forget_studio_voice(f.backend);
  EXPECT_FALSE(fs::exists(*studio_voice_file()));
  EXPECT_FALSE(speech::cloned_cloud_voice(f.catalogue));
  EXPECT_FALSE(fs::exists(preview));
  EXPECT_TRUE(fs::exists(kept));
}

TEST(StudioVoiceRecord, WithoutADataFolderNothingIsKeptButTheEntryIsCleared) {
  VoiceFolders f;
  test::ScopedEnv no_home("HOME", "");
  test::ScopedEnv no_data("XDG_DATA_HOME", "");
  save_studio_voice("my_voice:a", "S");
  EXPECT_FALSE(load_studio_voice());
  speech::set_cloned_cloud_voice("S", f.catalogue);
  forget_studio_voice(f.backend);
  EXPECT_FALSE(speech::cloned_cloud_voice(f.catalogue));
}

TEST(MakeStudioVoice, SendsAtMostNinetySecondsOfTheRecordingsWithTheDeviceLast) {
  VoiceFolders f;
  VoiceServer server;
  server.answer(testing::kMyVoicePath, test::Reply::json(R"j({"voice":{"name":"Ann (studio)"}})j"));
  f.add_voice("a", R"({"name":"Ann","createdAt":"2025-01-01T00:00:00Z"})", 3, 120);
  f.add_preview("el_my_voice-old.pcm");

  ASSERT_TRUE(make_studio_voice("my_voice:a", f.backend));
  const auto requests = server.requests_to(testing::kMyVoicePath);
  ASSERT_EQ(requests.size(), 1u);
  const core::Json body = body_of(requests[0]);
  EXPECT_EQ(body["action"], "create");
  EXPECT_EQ(body["consent"], true);
  EXPECT_EQ(body["clean"], false);
  EXPECT_EQ(body["name"], "Ann");
  EXPECT_EQ(body["device"], std::string(testing::kDevice));
  EXPECT_EQ(sent_wav(requests[0]).size(), 44u + 2 * kStudioVoiceSampleLimit);

  EXPECT_EQ(text_of(*studio_voice_file()), R"j({"from":"my_voice:a","name":"Ann (studio)"})j");
  ASSERT_TRUE(speech::cloned_cloud_voice(f.catalogue));
  EXPECT_EQ(speech::cloned_cloud_voice(f.catalogue)->name, "Ann (studio)");
  EXPECT_FALSE(fs::exists(f.previews() / "el_my_voice-old.pcm"));
}

TEST(MakeStudioVoice, UsesTheReferenceWithoutRecordingsAndTheOwnNameWithoutOne) {
  VoiceFolders f;
  VoiceServer server;
  server.answer(testing::kMyVoicePath, test::Reply::json(R"({"voice":{"id":"x"}})"));
  f.add_voice("a", R"({"name":"Ann"})", 2);
  ASSERT_TRUE(make_studio_voice("my_voice", f.backend));
  const auto requests = server.requests_to(testing::kMyVoicePath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(sent_wav(requests[0]).size(), 44u + 2 * 48000);
  EXPECT_EQ(load_studio_voice_name(), "Ann");
  EXPECT_EQ(speech::cloned_cloud_voice(f.catalogue)->name, "Ann");
}

TEST(MakeStudioVoice, FailuresChangeNothing) {
  VoiceFolders f;
  VoiceServer server;
  server.answer(testing::kMyVoicePath, test::Reply::json(R"({"error":"Cloning is busy"})", 500));
  f.add_voice("a", R"({"name":"Ann"})");
  fs::create_directories(f.voices());
  save_studio_voice("my_voice:old", "Old");

  EXPECT_EQ(make_studio_voice("my_voice:a", f.backend).error().text(), "Cloning is busy");
  EXPECT_EQ(make_studio_voice("my_voice:zz", f.backend).error().text(), "That voice is no longer on this computer.");
  VoiceBackend no_device{std::nullopt, &f.catalogue};
  EXPECT_EQ(make_studio_voice("my_voice:a", no_device).error().text(),
            "ElevenLabs needs this computer's id, which could not be read");
  EXPECT_EQ(server.requests_to(testing::kMyVoicePath).size(), 1u);
  EXPECT_EQ(load_studio_voice(), "my_voice:old");
  EXPECT_FALSE(speech::cloned_cloud_voice(f.catalogue));

  ASSERT_TRUE(core::atomic_write(f.voices() / "a" / "reference.wav", "RIFF broken"));
  EXPECT_TRUE(make_studio_voice("my_voice:a", f.backend).error().text().starts_with("Could not read your voice: "));
}

TEST(StudioVoiceStatusCheck, SeedsRenamesAndForgets) {
  VoiceFolders f;
  VoiceServer server;
  fs::create_directories(f.voices());
  save_studio_voice("my_voice:a", "Seeded");
  seed_studio_voice_entry(f.backend);
  ASSERT_TRUE(speech::cloned_cloud_voice(f.catalogue));
  EXPECT_EQ(speech::cloned_cloud_voice(f.catalogue)->name, "Seeded");
  StudioVoiceStatus status;

  // A failed check changes nothing.
  server.answer(testing::kMyVoicePath, test::Reply::status_only(503));
  check_studio_voice_status(status, f.backend);
  EXPECT_FALSE(status.enabled());
  EXPECT_EQ(speech::cloned_cloud_voice(f.catalogue)->name, "Seeded");
  EXPECT_EQ(keys_of(body_of(server.requests_to(testing::kMyVoicePath).back())),
            (std::vector<std::string>{"action", "device"}));

  server.answer(testing::kMyVoicePath, test::Reply::json(R"({"enabled":true,"voice":{"name":"Renamed"}})"));
  check_studio_voice_status(status, f.backend);
  EXPECT_TRUE(status.enabled());
  EXPECT_EQ(speech::cloned_cloud_voice(f.catalogue)->name, "Renamed");
  EXPECT_EQ(load_studio_voice_name(), "Seeded");  // the record is not rewritten

  const auto preview = f.add_preview("el_my_voice-1.pcm");
  server.answer(testing::kMyVoicePath, test::Reply::json(R"({"enabled":"yes","voice":null})"));
  check_studio_voice_status(status, f.backend);
  EXPECT_FALSE(status.enabled());
  EXPECT_FALSE(speech::cloned_cloud_voice(f.catalogue));
  EXPECT_FALSE(fs::exists(*studio_voice_file()));
  EXPECT_FALSE(fs::exists(preview));
}

TEST(StudioVoiceRename, RenamesOnlyTheStudioVoicesSource) {
  VoiceFolders f;
  VoiceServer server;
  server.answer(testing::kMyVoicePath, test::Reply::json("{}"));
  fs::create_directories(f.voices());
  save_studio_voice("my_voice:a", "Ann");
  EXPECT_EQ(rename_studio_voice("my_voice:b", "Bea", f.backend), Result<bool>(false));
  ASSERT_EQ(rename_studio_voice("my_voice:a", "Annie", f.backend), Result<bool>(true));
  EXPECT_EQ(load_studio_voice_name(), "Annie");
  EXPECT_EQ(speech::cloned_cloud_voice(f.catalogue)->name, "Annie");
  ASSERT_TRUE(testing::wait_until([&] { return !server.requests_to(testing::kMyVoicePath).empty(); }));
  const auto requests = server.requests_to(testing::kMyVoicePath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, R"({"action":"rename","name":"Annie","device":")" + std::string(testing::kDevice) + "\"}");
}

TEST(StudioVoicePanelJob, OneJobAtATimeAndItsErrorKept) {
  VoiceFolders f;
  VoiceServer server;
  server.answer(testing::kMyVoicePath, [](const test::RecordedRequest&) {
    test::Reply reply = test::Reply::json(R"({"error":"No studio voice here"})", 400);
    reply.delay = std::chrono::milliseconds(200);
    return reply;
  });
  StudioVoiceJob job;
  job.last_error = "earlier";
  ASSERT_TRUE(start_studio_voice_remove(job, f.backend));
  EXPECT_FALSE(job.last_error);
  EXPECT_FALSE(start_studio_voice_remove(job, f.backend));
  EXPECT_FALSE(start_studio_voice_make(job, "my_voice:a", f.backend));
  ASSERT_TRUE(testing::wait_until([&] { return poll_studio_voice_job(job); }));
  EXPECT_FALSE(studio_voice_job_running(job));
  EXPECT_EQ(job.last_error, "No studio voice here");
  EXPECT_EQ(server.requests_to(testing::kMyVoicePath).size(), 1u);

  server.answer(testing::kMyVoicePath, test::Reply::json("{}"));
  ASSERT_TRUE(start_studio_voice_remove(job, f.backend));
  ASSERT_TRUE(testing::wait_until([&] { return poll_studio_voice_job(job); }));
  EXPECT_FALSE(job.last_error);
}

}  // namespace
}  // namespace kr::library
